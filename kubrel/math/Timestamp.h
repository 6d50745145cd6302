#pragma once

#include <ctime>
#include <iosfwd>

// A date and time from the system clock, for file headers.
class Timestamp
{
public:
    time_t time;      // seconds since the epoch at the last update
    struct tm* local; // localtime's shared record: valid until its next call
    char text[128];   // what to_string formats

    Timestamp();
    ~Timestamp();

    void update();
    // "%y%m%d_%H%M%S" of the last update (13 characters), held in text.
    char* to_string();
};

std::ostream& operator<<(std::ostream& out, Timestamp& stamp);
