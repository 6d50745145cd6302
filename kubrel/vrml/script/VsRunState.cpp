/*
 * Keeps the values that running scripts make and counts their steps, in one state object created
 * on first use. keep_value appends to a stack, and a VsValueScope frees everything above the
 * height it found, so scopes have to close in the reverse order of opening.
 */
#include "vrml/script/VsRunState.h"

#include "vrml/fields/Field.h"
#include "vrml/scene/vrml_state.h"

#include <iostream>

VsRunState::VsRunState() = default;
VsRunState::~VsRunState() = default;

VsRunState& vs_run_state()
{
    VrmlState& state = vrml_state();
    if (!state.script_run)
        state.script_run.reset(new VsRunState);
    return *state.script_run;
}

Field* keep_value(Field* value)
{
    if (value)
        vs_run_state().values.emplace_back(value);
    return value;
}

void retire_value(Field* value)
{
    if (value)
        vs_run_state().retired.emplace_back(value);
}

VsValueScope::VsValueScope() : mark_(vs_run_state().values.size())
{
    vs_run_state().open_scopes++;
}

VsValueScope::~VsValueScope()
{
    VsRunState& run = vs_run_state();
    // Only newer values go: with a mark of 3 and 5 values held, the last two are freed.
    while (run.values.size() > mark_)
        run.values.pop_back();
    if (--run.open_scopes == 0) {
        run.retired.clear();
        run.steps = 0;
        run.step_limit_reported = false;
        run.call_limit_reported = false;
    }
}

bool take_script_step()
{
    VsRunState& run = vs_run_state();
    // Checked before counting, so step 50000 is still granted and the next one refused.
    if (run.steps >= kMaxScriptSteps) {
        if (!run.step_limit_reported)
            std::cout << "Error: VrmlScript stopped after " << kMaxScriptSteps << " steps"
                      << std::endl;
        run.step_limit_reported = true;
        return false;
    }
    run.steps++;
    return true;
}
