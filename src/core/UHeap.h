// Array-backed binary heap ordered by a caller's predicate. Every placement of an element is
// reported through a move callback, so a caller can keep each element's index and later restore
// the order around one element whose key changed (update). Main thread only.
//
// Indices taken and reported are 0-based array indices; rise and sink count positions from 1
// internally (the parent of position q is q / 2, its children 2q and 2q + 1).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Framework {

template <class T>
class UHeap {
public:
    // True when a belongs above b.
    using Predicate = std::function<bool(const T& a, const T& b)>;
    // Called with an element and the index it has just been placed at.
    using Move = std::function<void(const T& elem, int index)>;

    // Either callback may be empty; the defaults answer true for every pair and do nothing.
    explicit UHeap(Predicate pred = nullptr, Move move = nullptr) : m_reports(static_cast<bool>(move)) {
        m_pred = pred ? std::move(pred) : DefaultPredicate();
        m_move = m_reports ? std::move(move) : DefaultMove();
    }

    void push(T elem) {
        m_arr.push_back(std::move(elem));
        const int last = size() - 1;
        Report(m_arr[last], last);
        rise(last);
    }

    // Moves the last element to the top and lets it sink; nothing when empty. The removed top
    // gets no move call, except when it was the only element.
    void pop() {
        if (m_arr.empty()) return;
        if (m_arr.size() > 1) m_arr.front() = std::move(m_arr.back());
        Report(m_arr.front(), 0);
        m_arr.pop_back();
        sink(0);
    }

    // The top element; a default (none) value when the heap is empty.
    T top() const { return m_arr.empty() ? T{} : m_arr.front(); }
    bool empty() const { return m_arr.empty(); }
    int size() const { return static_cast<int>(m_arr.size()); }

    bool contains(const T& t) const {
        for (const auto& e : m_arr) {
            if (e == t) return true;
        }
        return false;
    }

    // Empties the heap without move calls.
    void clear() { m_arr.clear(); }

    // Restores the order after the key of the element at index p changed.
    void update(int p) {
        Check(p, "update");
        rise(p);
        sink(p);
    }

private:
    void Check(int p, const char* operation) const {
        if (p < 0 || p >= size()) {
            throw std::out_of_range(std::string("UHeap::") + operation + ": index " + std::to_string(p) +
                                    " outside 0.." + std::to_string(size() - 1));
        }
    }

    // The walk goes on to the root also after a comparison that did not swap.
    void rise(int p) {
        for (int q = p + 1; q > 1;) {
            const int r = q / 2;
            if (m_pred(m_arr[q - 1], m_arr[r - 1])) swap(r - 1, q - 1);
            q = r;
        }
    }

    void sink(int p) {
        const int n = size();
        int q = p + 1;
        while (2 * q <= n) {
            const int l = 2 * q;
            const T& parent = m_arr[q - 1];
            const T& left = m_arr[l - 1];
            if (l + 1 <= n) {
                const T& right = m_arr[l];
                int chosen;
                if (m_pred(left, right) && m_pred(left, parent)) {
                    chosen = l;
                } else if (m_pred(right, parent)) {
                    chosen = l + 1;
                } else {
                    return;
                }
                swap(q - 1, chosen - 1);
                q = chosen;
            } else {
                if (m_pred(left, parent)) swap(q - 1, l - 1);
                return;
            }
        }
    }

    void swap(int idx1, int idx2) {
        std::swap(m_arr[idx1], m_arr[idx2]);
        Report(m_arr[idx2], idx2);
        Report(m_arr[idx1], idx1);
    }

    // The default move does nothing; skipping its call keeps callback-free heaps cheap.
    void Report(const T& elem, int index) {
        if (m_reports) m_move(elem, index);
    }

    static const Predicate& DefaultPredicate() {
        static const Predicate pred = [](const T&, const T&) { return true; };
        return pred;
    }
    static const Move& DefaultMove() {
        static const Move move = [](const T&, int) {};
        return move;
    }

    std::vector<T> m_arr;
    Predicate m_pred;
    Move m_move;
    bool m_reports = false;
};

}  // namespace Framework
