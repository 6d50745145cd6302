/*
 * Keeps one running total of work and compares it with a limit computed afresh from the bytes read
 * and the largest grid seen, so later input raises the limit for work already drawn. Loading and
 * grid work share that total but not the limit. draw_work leaves a refusal to its caller, while
 * the charge functions end the process.
 */
#include "process/work_meter.h"

#include "process/exit_program.h"
#include "process/standard_output.h"

#include <cstdio>

namespace {

// Sums stop growing here: a few shared levels multiply beyond any integer.
constexpr int64_t kCap = INT64_MAX / 4;

int64_t capped_sum(int64_t a, int64_t b)
{
    return a + b < kCap ? a + b : kCap;
}

int64_t capped_product(int64_t a, int64_t b)
{
    // Dividing first detects a product past the cap without computing it, so the multiplication
    // cannot overflow for non-negative values.
    return b != 0 && a > kCap / b ? kCap : a * b;
}

struct Meter {
    int64_t bytes = 0;
    int64_t grid = 0;
    int64_t used = 0;
};

Meter meter;

int64_t grid_columns()
{
    return capped_product(meter.grid, meter.grid);
}

int64_t budget()
{
    return capped_sum(WorkBudget::free_units, capped_product(WorkBudget::units_per_byte, meter.bytes));
}

int64_t grid_budget()
{
    const int64_t per_column = capped_sum(WorkBudget::units_per_column,
                                          capped_product(WorkBudget::grid_units_per_byte_column, meter.bytes));
    // With 1000 bytes, a grid of 10 and the default rates: 301,000,000 from budget(), plus (2048 +
    // 4 * 1000) * 100 columns = 604,800, makes 301,604,800.
    return capped_sum(budget(), capped_product(per_column, grid_columns()));
}

std::string refusal(const char* kind, int64_t units)
{
    return std::string("more work (") + kind + ") than " + std::to_string(units) + " units for " +
           std::to_string(meter.bytes) + " bytes of model files and a grid of " + std::to_string(meter.grid);
}

// Draws units against the given budget; past it, ends the run.
void charge(int64_t units, const char* kind, int64_t (*limit)())
{
    if (units > 0)
        meter.used = capped_sum(meter.used, units);
    if (meter.used <= limit())
        return;
    end_open_line();
    std::printf("Error: %s, the run is stopped\n", refusal(kind, limit()).c_str());
    exit_program(1);
}

}  // namespace

void meter_bytes_read(int64_t bytes)
{
    if (bytes > 0)
        meter.bytes = capped_sum(meter.bytes, bytes);
}

void meter_grid(int64_t dim)
{
    if (dim > meter.grid)
        meter.grid = dim;
}

bool draw_work(int64_t units)
{
    if (units > 0)
        meter.used = capped_sum(meter.used, units);
    return meter.used <= budget();
}

std::string work_refusal(const char* kind)
{
    return refusal(kind, budget());
}

void charge_work(int64_t units, const char* kind)
{
    charge(units, kind, budget);
}

void charge_grid_work(int64_t units, const char* kind)
{
    charge(units, kind, grid_budget);
}

int64_t work_left()
{
    return budget() - meter.used;
}

void reset_work_meter()
{
    meter = Meter{};
}
