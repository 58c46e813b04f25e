// A min-heap priority queue over items that compare three-way with each other (<=>), in a
// growable array (the children of index i are at 2i + 1 and 2i + 2). Main thread only.
#pragma once

#include <algorithm>
#include <compare>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Framework {

template <class T>
    requires std::three_way_comparable<T>
class PriorityQueue {
public:
    void Enqueue(T item) {
        data_.push_back(std::move(item));
        std::size_t c = data_.size() - 1;
        while (c > 0) {
            const std::size_t p = (c - 1) / 2;
            if (Compare(data_[c], data_[p]) >= 0) break;
            std::swap(data_[c], data_[p]);
            c = p;
        }
    }

    // The smallest item. Throws std::out_of_range on an empty queue (test Count() first).
    T Dequeue() {
        if (data_.empty()) throw std::out_of_range("PriorityQueue.Dequeue: the queue is empty");
        T front = std::move(data_.front());
        data_.front() = std::move(data_.back());
        data_.pop_back();
        if (data_.empty()) return front;
        const std::size_t last = data_.size() - 1;
        std::size_t p = 0;
        while (true) {
            std::size_t c = 2 * p + 1;
            if (c > last) break;
            if (c + 1 <= last && Compare(data_[c + 1], data_[c]) < 0) c = c + 1;  // the right only when smaller
            if (Compare(data_[p], data_[c]) <= 0) break;
            std::swap(data_[p], data_[c]);
            p = c;
        }
        return front;
    }

    // The smallest item, or the empty value of T when the queue is empty.
    T Peek() const { return data_.empty() ? T{} : data_.front(); }
    int Count() const { return static_cast<int>(data_.size()); }
    bool Contains(const T& item) const { return std::find(data_.begin(), data_.end(), item) != data_.end(); }

    // Every parent no larger than its children.
    bool IsConsistent() const {
        for (std::size_t p = 0; p < data_.size(); ++p) {
            for (std::size_t c : {2 * p + 1, 2 * p + 2}) {
                if (c < data_.size() && Compare(data_[p], data_[c]) > 0) return false;
            }
        }
        return true;
    }

    // Each item's text in array order followed by " ", then "count = " and the number of items.
    std::string ToString() const {
        std::ostringstream out;
        for (const T& item : data_) out << item << " ";
        out << "count = " << data_.size();
        return out.str();
    }

private:
    static int Compare(const T& a, const T& b) {
        const auto order = a <=> b;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }

    std::vector<T> data_;
};

}  // namespace Framework
