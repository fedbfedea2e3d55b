/*
 * Checks a bounded blocking queue from both ends: what close and abort leave for the consumer, and
 * when a blocked push gets its room back. An item goes through push, pop and done, and it counts
 * against the capacity until done. After close the waiting items still come out in order, whereas
 * abort discards them and wakes the callers that block.
 */
#include "media/BoundedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

TEST(BoundedQueue, ClosedItDrainsInOrderThenEnds)
{
    BoundedQueue<int> queue(3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.push(i));
    queue.close();
    std::vector<int> popped;
    while (const std::optional<int> item = queue.pop()) {
        popped.push_back(*item);
        queue.done();
    }
    EXPECT_EQ(popped, (std::vector<int>{0, 1, 2}));
}

// An item holds its room from push until done, not until pop: a worker still busy
// with a frame keeps the producer waiting.
TEST(BoundedQueue, APushWaitsUntilAnItemInFlightIsDone)
{
    BoundedQueue<int> queue(1);
    ASSERT_TRUE(queue.push(1));
    ASSERT_EQ(queue.pop(), 1);
    std::atomic<bool> pushed = false;
    std::thread producer([&] { pushed = queue.push(2); });
    // The 50 ms only give a wrongly released push time to show itself; a producer thread that
    // starts late cannot fail a correct queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pushed) << "room came back before done()";
    queue.done();
    producer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(queue.pop(), 2);
}

TEST(BoundedQueue, AbortDropsWhatWaitsAndReleasesBothSides)
{
    BoundedQueue<int> queue(1);
    ASSERT_TRUE(queue.push(1));
    std::atomic<int> push_result = -1;
    std::thread producer([&] { push_result = queue.push(2) ? 1 : 0; });
    // A push blocks only on a full queue and a pop only on an empty one, hence two queues. No wait
    // is needed before the aborts, since calls that begin after them must fail as well.
    BoundedQueue<int> empty(1);
    std::atomic<bool> pop_ended = false;
    std::thread consumer([&] {
        EXPECT_FALSE(empty.pop());
        pop_ended = true;
    });
    queue.abort();
    empty.abort();
    producer.join();
    consumer.join();
    EXPECT_EQ(push_result, 0);
    EXPECT_TRUE(pop_ended);
    EXPECT_FALSE(queue.pop()) << "the waiting item was dropped";
    EXPECT_FALSE(queue.push(3));
}
