#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// A named wall-clock stopwatch, used as a scoped object: construction starts
// it, destruction stops it and, when verbose, reports on standard output:
//   Timer [name] started
//   Timer [name] stopped at <seconds> seconds
// start and stop may be called again in between.
class Timer
{
public:
    std::string name;
    int verbose;
    int last_seconds;       // last clock reading: seconds since 1970 ...
    int last_microseconds;  // ... and microseconds (whole milliseconds * 1000)
    int start_seconds;
    int start_microseconds;
    int stop_seconds;
    int stop_microseconds;
    float elapsed;           // seconds from start to stop
    std::vector<float> laps; // seconds since start at each lap, laps[0] = 0

    Timer(const std::string& name, int verbose);
    ~Timer();

    void read_clock();
    void start();
    void stop();
    void lap();
    // laps[i] - laps[i - 1] for 1 <= i < laps.size(); otherwise prints an
    // error line and returns 0.
    float get_lap_time(int i);
};

// Writes elapsed as a number.
std::ostream& operator<<(std::ostream& out, const Timer& timer);
