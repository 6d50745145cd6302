/*
 * Measures elapsed time from readings of the system clock. start, stop and lap each call
 * read_clock, which leaves its result in the last_* fields, and then copy or compare that reading.
 * Laps and elapsed both count from the latest start.
 */
#include "math/Timer.h"

#include <chrono>
#include <iostream>

Timer::Timer(const std::string& timer_name, int verbose_flag)
    : name(timer_name), verbose(verbose_flag), last_seconds(0), last_microseconds(0),
      start_seconds(0), start_microseconds(0), stop_seconds(0), stop_microseconds(0), elapsed(0)
{
    // Printed before the clock is read, so the output is not part of the measured time; the
    // destructor likewise stops first and prints afterwards.
    if (verbose)
        std::cout << "Timer [" << name << "] started" << std::endl;
    start();
}

Timer::~Timer()
{
    stop();
    if (verbose)
        std::cout << "Timer [" << name << "] stopped at " << elapsed << " seconds" << std::endl;
}

void Timer::read_clock()
{
    // The clock has millisecond resolution.
    using namespace std::chrono;
    long long ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // 1234567 ms becomes 1234 seconds and 567000 microseconds.
    last_seconds = static_cast<int>(ms / 1000);
    last_microseconds = static_cast<int>(ms % 1000) * 1000;
}

void Timer::start()
{
    read_clock();
    start_seconds = last_seconds;
    start_microseconds = last_microseconds;
    laps.assign(1, 0.0f);
}

void Timer::stop()
{
    read_clock();
    stop_seconds = last_seconds;
    stop_microseconds = last_microseconds;
    // The microsecond difference may be negative and then borrows from the seconds: from 10 s
    // 900000 to 12 s 100000 is 2 - 0.8 = 1.2.
    elapsed = static_cast<float>((stop_seconds - start_seconds) +
                                 (stop_microseconds - start_microseconds) / 1000000.0);
}

void Timer::lap()
{
    read_clock();
    laps.push_back(static_cast<float>((last_seconds - start_seconds) +
                                      (last_microseconds - start_microseconds) / 1000000.0));
}

float Timer::get_lap_time(int i)
{
    int count = static_cast<int>(laps.size());
    if (i < 1 || i >= count) {
        std::cout << "WallTimer::get_lap_time(" << i << ") error: index out of range [1 - "
                  << count - 1 << "]" << std::endl;
        return 0;
    }
    // Laps of 0, 1.5 and 4 give 2.5 for i = 2; the leading 0 makes lap 1 count from the start.
    return laps[i] - laps[i - 1];
}

std::ostream& operator<<(std::ostream& out, const Timer& timer)
{
    return out << timer.elapsed;
}
