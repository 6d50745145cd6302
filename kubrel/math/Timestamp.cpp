/*
 * Reads the system clock at construction and on each update, and formats the local time into its
 * own buffer when printed.
 */
#include "math/Timestamp.h"

#include <ostream>

Timestamp::Timestamp()
{
    text[0] = 0;
    update();
}

Timestamp::~Timestamp() {}

void Timestamp::update()
{
    time = std::time(nullptr);
    local = std::localtime(&time);
}

char* Timestamp::to_string()
{
    std::strftime(text, sizeof text, "%y%m%d_%H%M%S", local);
    return text;
}

std::ostream& operator<<(std::ostream& out, Timestamp& stamp)
{
    return out << stamp.to_string();
}
