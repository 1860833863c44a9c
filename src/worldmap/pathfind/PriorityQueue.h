#pragma once

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace AStar {

// The A* frontier: a min-heap of (priority, element) nodes. Equal priorities
// keep no insertion order (see MinHeap). The heap holds its nodes by value,
// so a node given back is simply a slot the next Add reuses: the array's
// kept capacity serves as the node pool and nothing is allocated per Add
// once the frontier has reached its size.
template <class T>
class PriorityQueue {
public:
    struct Node {
        float Priority = 0;
        T O{};

        // -1, 0 or 1 by the float ordering (NaN below every number).
        int CompareTo(const Node& other) const {
            if (Priority < other.Priority) return -1;
            if (Priority > other.Priority) return 1;
            if (Priority == other.Priority) return 0;
            if (std::isnan(Priority)) return std::isnan(other.Priority) ? 0 : -1;
            return 1;
        }
    };

    // An array min-heap: root at 0, children of slot i at 2i + 1 and 2i + 2.
    // An element rises only above a strictly greater parent and a parent
    // sinks only below a strictly smaller child; of two equal smaller
    // children the one at 2i + 1 wins.
    template <class E>
    class MinHeap {
    public:
        const std::vector<E>& GetArray() const { return array; }
        std::vector<E>& GetArray() { return array; }
        size_t Count() const { return array.size(); }

        void Add(E element) {
            array.push_back(std::move(element));
            size_t i = array.size() - 1;
            while (i > 0) {
                const size_t p = (i - 1) / 2;
                if (array[i].CompareTo(array[p]) >= 0) break;
                std::swap(array[i], array[p]);
                i = p;
            }
        }

        E RemoveMin() {
            if (array.empty()) throw std::out_of_range("MinHeap: RemoveMin on an empty heap");
            E root = std::move(array.front());
            array.front() = std::move(array.back());
            array.pop_back();
            SiftDown();
            return root;
        }

        const E& Peek() const {
            if (array.empty()) throw std::out_of_range("MinHeap: Peek on an empty heap");
            return array.front();
        }

    private:
        void SiftDown() {
            const size_t n = array.size();
            size_t i = 0;
            while (true) {
                size_t best = i;
                const size_t left = 2 * i + 1;
                const size_t right = left + 1;
                if (left < n && array[left].CompareTo(array[i]) < 0) best = left;
                if (right < n && array[right].CompareTo(array[best]) < 0) best = right;
                if (best == i) return;
                std::swap(array[i], array[best]);
                i = best;
            }
        }

        std::vector<E> array;
    };

    void Add(float priority, T element) { minHeap.Add(Node{priority, std::move(element)}); }
    T RemoveMin() { return minHeap.RemoveMin().O; }
    // The element of the smallest priority, or T's default when empty.
    T Peek() const { return minHeap.Count() ? minHeap.Peek().O : T{}; }
    void Clear() { minHeap.GetArray().clear(); }
    size_t Count() const { return minHeap.Count(); }

private:
    MinHeap<Node> minHeap;
};

}  // namespace AStar
