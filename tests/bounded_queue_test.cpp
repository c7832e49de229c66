// The bounded queue both worker threads use: order and reuse of the slots, a close that
// lets the consumer take what is queued, a cancel that ends both sides at once.
#include "io/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace bt;

namespace {

TEST(BoundedQueue, HandsOverInOrderAndReusesItsSlots)
{
    BoundedQueue<int, 3> queue;
    std::thread producer([&] {
        for (int value = 0; value < 50; ++value) {
            int* slot = queue.beginPush();
            ASSERT_NE(slot, nullptr);
            *slot = value;
            queue.endPush();
        }
        queue.close();
    });
    std::vector<int> taken;
    std::vector<const int*> addresses;
    while (int* slot = queue.beginPop()) {
        taken.push_back(*slot);
        addresses.push_back(slot);
        queue.endPop();
    }
    producer.join();
    ASSERT_EQ(taken.size(), 50u) << "close dropped what was queued";
    for (int value = 0; value < 50; ++value)
        EXPECT_EQ(taken[value], value);
    for (std::size_t i = 3; i < addresses.size(); ++i)
        EXPECT_EQ(addresses[i], addresses[i - 3]) << "slots are not reused in turn";
}

TEST(BoundedQueue, CancelWakesAProducerWaitingOnAFullQueueAndDropsTheRest)
{
    BoundedQueue<int, 2> queue;
    for (int value = 0; value < 2; ++value) {
        *queue.beginPush() = value;
        queue.endPush();
    }
    std::atomic<bool> woke{false};
    int* late = reinterpret_cast<int*>(1);
    std::thread producer([&] {
        late = queue.beginPush(); // full: waits
        woke = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke) << "a full queue took a third item";
    queue.cancel();
    producer.join();
    EXPECT_EQ(late, nullptr);
    EXPECT_EQ(queue.beginPop(), nullptr) << "cancel kept the queued items";
}

} // namespace
