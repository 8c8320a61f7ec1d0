#pragma once
// The system at its limit on threads (or on address space, which each
// thread's stack takes from): while a ThreadLimit lives, at most `allowed`
// more of the program's own threads start, and every later start fails as
// the system fails it (EAGAIN, which std::thread throws as a
// std::system_error). The program's own threads are those it starts as
// std::thread; a library's own (the software graphics device's workers)
// are left alone, so that the count is the program's whatever device runs.
//
// A program linking this starts every thread through the pthread_create
// defined here, which hands each start on to the system's.
namespace test {

class ThreadLimit {
public:
    explicit ThreadLimit(int allowed);
    ~ThreadLimit();
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;
};

} // namespace test
