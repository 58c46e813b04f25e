// How the client reaches the publisher's native libraries: an entry is found by library and name
// on its first call and kept for the later ones. Entries come from the stand-ins of src/sdk/, or,
// once a library folder is set, from "lib<name>.so" in that folder. An entry that cannot be found
// makes the call that needs it throw NativeEntryNotFound.
//
//   static NativeEntry<decltype(halvane_init)> init{"halvane", "halvane_init"};
//   std::int32_t code = init(bytes, length);
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Halvane {

class NativeEntryNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NativeLibrary {
public:
    // Library names of the publisher's cloud SDK.
    static constexpr const char* Halvane = "halvane";
    static constexpr const char* Ostrel = "ostrel";
    static constexpr const char* HRobot = "hrobot";

    // The address of `entry` in `library`; throws NativeEntryNotFound when there is none.
    static void* Resolve(const std::string& library, const std::string& entry);

    // Where "lib<name>.so" files are loaded from; empty (the default) uses the stand-ins. Entries
    // found before are looked up again.
    static void SetLibraryFolder(std::string folder);
    static std::string LibraryFolder();

    // Every entry is looked up again on its next call (tests that change the stand-ins' tables).
    static void ForgetResolvedEntries();

    // Changes with every SetLibraryFolder and ForgetResolvedEntries.
    static std::uint64_t Generation() { return generation_.load(std::memory_order_acquire); }

private:
    static inline std::atomic<std::uint64_t> generation_{1};
};

// One native entry of signature Sig (a function type), resolved on its first call.
template <class Sig>
class NativeEntry;

template <class R, class... A>
class NativeEntry<R(A...)> {
public:
    NativeEntry(const char* library, const char* name) : library_(library), name_(name) {}

    R operator()(A... args) const { return Function()(args...); }

    const char* Name() const { return name_; }

private:
    using Fn = R (*)(A...);

    Fn Function() const {
        const std::uint64_t generation = NativeLibrary::Generation();
        if (generation_.load(std::memory_order_acquire) != generation) {
            fn_.store(reinterpret_cast<Fn>(NativeLibrary::Resolve(library_, name_)), std::memory_order_release);
            generation_.store(generation, std::memory_order_release);
        }
        return fn_.load(std::memory_order_acquire);
    }

    const char* library_;
    const char* name_;
    mutable std::atomic<Fn> fn_{nullptr};
    mutable std::atomic<std::uint64_t> generation_{0};
};

}  // namespace Halvane
