/*
 * Resolves an interface name taken from the current token file to the field of its table entry.
 */
#include "vrml/fields/VsSymbolTable.h"

#include "vrml/fields/Field.h"
#include "vrml/fields/VrmlFile.h"
#include "vrml/scene/vrml_state.h"

#include <algorithm>

Datafile* recording_file()
{
    return vrml_state().current_token_file;
}

Field* interface_lookup(VsSymbolTable* table)
{
    VrmlFile* file = vrml_state().current_token_file;
    char token[Tokenfile::token_size] = "";
    if (file)
        file->get_token(token, 0);
    // Tested after the token is read, so the name is consumed even without a table.
    if (!table)
        return nullptr;
    VsSymbolNode* entry = table->find(token);
    // An active probe keeps the lowest cache index met; a name not found lowers it to -1.
    if (BodyProbe* probe = vrml_state().body_probe)
        probe->lowest_interface = std::min(probe->lowest_interface, entry ? table->cache_index : -1);
    if (!entry)
        return nullptr;
    if (entry->kind() == 9)
        static_cast<VsVariableNode*>(entry)->changed = 0;
    return entry->get_field_p();
}
