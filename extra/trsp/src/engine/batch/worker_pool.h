/*
 * worker_pool.h
 *
 * Independent engine tasks on several threads.  The calling thread (the
 * server backend) takes part and is the only one that asks the installed
 * interrupt check; it stops the workers through a shared flag, which
 * their own interrupt polls read.  Workers start with every signal
 * blocked, so the server's signal handlers only ever run on the backend's
 * thread.
 */
#ifndef TRSP_WORKER_POOL_H
#define TRSP_WORKER_POOL_H

#include <cstddef>
#include <functional>

namespace trsp_engine
{

/* Cores this process may run on. */
unsigned availableCores();

/*
 * Runs work(worker, task) once for every task in [0, taskCount), tasks
 * handed out in increasing order, on min(threads, taskCount) threads;
 * worker is the thread's number (0 is the caller), so per-worker state
 * indexed by it needs no lock.  Returns once every thread has stopped.
 * An interrupt, or anything a task throws, stops every thread and is
 * rethrown here: a failure in a worker (allocation failure, say) comes
 * before the interrupt that stopped the others.
 */
void runTasks(size_t taskCount, unsigned threads, const std::function<void(unsigned, size_t)> &work);

}  // namespace trsp_engine

#endif /* TRSP_WORKER_POOL_H */
