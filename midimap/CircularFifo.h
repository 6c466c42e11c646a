#pragma once

#include <array>
#include <atomic>

// Lock-free ring for exactly one producer thread and one consumer thread, holding at most Size
// elements in Size + 1 slots. Empty when both indices are equal; full when the slot after the write
// index is the read index. The producer stores the slot before it publishes the new write index
// (release) and the consumer reads the write index (acquire) before the slot; the consumer copies
// the slot out before it publishes the new read index. Neither side allocates or blocks.
template <typename Element, int Size> class CircularFifo {
public:
    static_assert(Size > 0, "a ring holds at least one element");
    static constexpr int kSlots = Size + 1;

    CircularFifo() = default;
    virtual ~CircularFifo() = default;

    // Copying takes the indices and the queued elements. Only the published slots are read, so a
    // copy may be taken while the producer of `other` is pushing; the consumer of `other` must not
    // run at the same time (it is the copying thread in practice).
    CircularFifo(const CircularFifo& other) { copyFrom(other); }
    CircularFifo& operator=(const CircularFifo& other) {
        if (this != &other) {
            copyFrom(other);
        }
        return *this;
    }

    // Producer side. Queues a copy of item; answers false and drops it when the ring is full.
    bool push(const Element& item) {
        const int write = mWrite.load(std::memory_order_relaxed);
        const int next = increment(write);
        if (next == mRead.load(std::memory_order_acquire)) {
            return false;
        }
        mSlots[write] = item;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side. Takes the oldest element into item; answers false when the ring is empty.
    bool pop(Element& item) {
        const int read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire)) {
            return false;
        }
        item = mSlots[read];
        mRead.store(increment(read), std::memory_order_release);
        return true;
    }

    bool isEmpty() const {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }
    bool isFull() const {
        return increment(mWrite.load(std::memory_order_acquire)) == mRead.load(std::memory_order_acquire);
    }

private:
    static int increment(int index) { return (index + 1) % kSlots; }

    void copyFrom(const CircularFifo& other) {
        const int read = other.mRead.load(std::memory_order_acquire);
        const int write = other.mWrite.load(std::memory_order_acquire);
        mSlots.fill(Element{});
        for (int i = read; i != write; i = increment(i)) {
            mSlots[i] = other.mSlots[i];
        }
        mRead.store(read, std::memory_order_relaxed);
        mWrite.store(write, std::memory_order_release);
    }

    std::atomic<int> mWrite{0};
    std::array<Element, kSlots> mSlots{};
    std::atomic<int> mRead{0};
};
