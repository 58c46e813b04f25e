// A whole session's story for the test log: the native calls in order, interleaved with the
// events that the facade raised, printed when the test ends.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "sdk/NativeStandIns.h"

namespace kivtest {

class SessionTranscript {
public:
    explicit SessionTranscript(std::string name) : name_(std::move(name)) {}
    ~SessionTranscript() { Print(); }

    // An event, placed after the native calls made so far.
    void Event(const std::string& text) {
        Flush();
        lines_.push_back("  event  " + text);
    }
    std::vector<std::string> Events() const { return events_; }
    void Note(const std::string& text) {
        events_.push_back(text);
        Event(text);
    }

private:
    void Flush() {
        const auto calls = sdk::NativeStandIns::Calls();
        for (std::size_t i = seen_; i < calls.size(); ++i) {
            lines_.push_back("  call   " + calls[i].library + "." + calls[i].entry +
                             (calls[i].detail.empty() ? "" : " " + calls[i].detail));
        }
        seen_ = calls.size();
    }
    void Print() {
        Flush();
        std::cout << "session " << name_ << ":\n";
        for (const auto& l : lines_) std::cout << l << "\n";
    }

    std::string name_;
    std::vector<std::string> lines_;
    std::vector<std::string> events_;
    std::size_t seen_ = 0;
};

}  // namespace kivtest
