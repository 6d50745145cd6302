#pragma once

// What sets VRML 2.0 text apart from VRML 1.0 text in the code that reads
// both: one traits type per language, the shared code's template parameter.
struct Vrml2Syntax
{
    // skip_block: a '#' inside quotes starts a comment and a '"' inside a
    // comment opens a string (the older rule 2.0 scenes were read with).
    static constexpr bool kQuotesAndCommentsNest = false;
};

struct Vrml1Syntax
{
    // skip_block: quotes hide '#' and comments hide '"'.
    static constexpr bool kQuotesAndCommentsNest = true;
};
