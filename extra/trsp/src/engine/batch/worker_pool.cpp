/*
 * worker_pool.cpp
 */
#include "batch/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include "engine_hooks.h"

namespace trsp_engine
{

unsigned availableCores()
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    unsigned cores = online > 0 ? static_cast<unsigned>(online) : 1;
    cpu_set_t allowed;
    // CPUs barred by the affinity mask are left out: 16 online with 4 allowed gives 4. If the call
    // fails, the online count stands.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = std::min(cores, static_cast<unsigned>(CPU_COUNT(&allowed)));
    return std::max(cores, 1u);
}

namespace
{
/* How often the backend thread asks the interrupt check while it waits. */
constexpr auto kWaitPoll = std::chrono::milliseconds(1);

struct Pool
{
    Pool(size_t taskCount, const std::function<void(unsigned, size_t)> &work)
        : taskCount(taskCount),
          work(work)
    {
    }

    size_t taskCount;
    // Held by reference, so the caller's function must outlive the pool; runTasks joins its
    // workers before it returns.
    const std::function<void(unsigned, size_t)> &work;
    std::atomic<size_t> nextTask{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable finished;
    unsigned runningWorkers = 0;
    std::exception_ptr workerFailure;

    void runLoop(unsigned worker)
    {
        for (;;)
        {
            if (stop.load(std::memory_order_relaxed))
                throw Interrupted();
            // The atomic increment alone makes each task number go to one thread. Every thread
            // that runs out overshoots once: with 5 tasks and 3 threads the counter ends at 8.
            const size_t task = nextTask.fetch_add(1, std::memory_order_relaxed);
            if (task >= taskCount)
                return;
            work(worker, task);
        }
    }

    void workerMain(unsigned worker)
    {
        setStopFlag(&stop, true);
        try
        {
            runLoop(worker);
        }
        catch (const Interrupted &)
        {
        }
        catch (...)
        {
            // The first failure is kept; later ones are dropped. Setting stop makes the other
            // threads, the caller included, throw Interrupted before their next task.
            std::lock_guard<std::mutex> guard(lock);
            if (!workerFailure)
                workerFailure = std::current_exception();
            stop.store(true);
        }
        std::lock_guard<std::mutex> guard(lock);
        --runningWorkers;
        finished.notify_all();
    }
};
}  // namespace

void runTasks(size_t taskCount, unsigned threads, const std::function<void(unsigned, size_t)> &work)
{
    // 8 threads for 3 tasks become 3, two of them new. With 0 or 1 the caller runs everything
    // itself and exceptions pass straight through.
    threads = static_cast<unsigned>(std::min<size_t>(threads, taskCount));
    if (threads <= 1)
    {
        for (size_t task = 0; task < taskCount; ++task)
            work(0, task);
        return;
    }

    Pool pool(taskCount, work);
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    sigset_t all, previous;
    sigfillset(&all);
    // A new thread inherits its creator's signal mask, so blocking must come before the first
    // worker starts; the caller's own mask returns after the last.
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    for (unsigned worker = 1; worker < threads; ++worker)
    {
        {
            std::lock_guard<std::mutex> guard(pool.lock);
            // Counted before the thread exists: a quick worker could otherwise decrement the
            // unsigned count from 0 and wrap it.
            ++pool.runningWorkers;
        }
        try
        {
            workers.emplace_back(&Pool::workerMain, &pool, worker);
        }
        catch (const std::system_error &)
        {
            /* No more threads to be had: the others share the tasks. */
            std::lock_guard<std::mutex> guard(pool.lock);
            --pool.runningWorkers;
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    std::exception_ptr failure;
    setStopFlag(&pool.stop, false);
    try
    {
        pool.runLoop(0);
        std::unique_lock<std::mutex> guard(pool.lock);
        while (pool.runningWorkers > 0)
        {
            pool.finished.wait_for(guard, kWaitPoll);
            // Polling happens unlocked so that finishing workers can take the lock to count
            // themselves out.
            guard.unlock();
            pollInterrupt();
            guard.lock();
        }
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    // After a failure here this ends the workers early. The joins must precede leaving the
    // function, since the workers use the pool on this stack.
    pool.stop.store(true);
    for (std::thread &worker : workers)
        worker.join();
    setStopFlag(nullptr, false);
    // Checked first because a worker's failure usually also leaves an Interrupted in `failure`,
    // which would hide the cause.
    if (pool.workerFailure)
        std::rethrow_exception(pool.workerFailure);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace trsp_engine
