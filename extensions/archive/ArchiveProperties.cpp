/*
 * Defines the constant rows of the property list: one static text, then two groups with one check
 * box each, closed by a zero record.
 */
#include "archive/ArchiveProperties.h"

const PropertyRecord ArchiveProperties[6] = {
    {0x80002, "Version 1.7", "Archive Object Current Build.", 1, 0, 0},
    {0x80001, "Runtime Options", "Archive Object Runtime Options.", 14, 0, 0},
    {0x80003, "Multi-Threading", "Enable/Disable Multi-Threading.", 10, 1, 0},
    {0x80001, "Encryption", "Archive Object Encryption Options.", 14, 0, 0},
    {0x80004, "Use Encryption", "Enable/Disable Encryption, & Menu Options.", 10, 1, 0},
    {0, nullptr, nullptr, 0, 0, 0},
};
