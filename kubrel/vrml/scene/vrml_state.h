#pragma once

#include "vrml/nodes/DEFTable.h"
#include "vrml/fields/Field.h"
#include "vrml/fields/VsSymbolTable.h"

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VrmlFile;
class VrmlNode;
struct Route;
struct ExtensionNodeType;
struct VsRunState;
class PROTOList;
class PROTO;

// What the prototype body being read takes from outside itself: the lowest
// DEF and interface entries its USE and IS reach (INT_MAX for none, -1 for a
// name not found), and what each prototype name it looks up finds.
struct BodyProbe {
    int def_floor = 0;
    int interface_floor = 0;
    int lowest_def = INT_MAX;
    int lowest_interface = INT_MAX;
    std::map<std::string, const VrmlNode*> lookups;

    bool self_contained() const { return lowest_def >= def_floor && lowest_interface >= interface_floor; }
};

// The nodes one read of a prototype's body made, for every later instance
// of the declaration given the same values, at the same depth and along
// the same chain of prototype texts (its key), whose prototype names still
// find what they found then. values keeps the packed lists the key names
// alive.
struct SharedBody {
    std::vector<std::unique_ptr<Field>> values;
    std::map<std::string, const VrmlNode*> lookups;
    std::vector<VrmlNode*> body_nodes;
};

// Everything the VRML 2.0 library keeps between calls, in one object.
// reset_vrml_state() brings it back to its start values and frees every node
// of the previous load: the scene loader calls it before and after each
// scene file, and tests call it in their set-up.
struct VrmlState {
    // The token file every parser reads through; null at start. Owned by its
    // creator, who restores the previous one when done (CurrentTokenFileGuard).
    VrmlFile* current_token_file = nullptr;
    // Set by USE: the node parse_node returned is shared with its DEF site.
    int node_from_use = 0;
    DEFTable def_table;
    // Every resolved ROUTE of the load, in reading order (owned).
    std::vector<std::unique_ptr<Route>> routes;
    // Route records queued for delivery; owned by whoever queued them.
    std::deque<Route*> pending_events;
    // Sensors created so far, in creation order; not owned.
    std::vector<VrmlNode*> time_sensors;
    std::vector<VrmlNode*> touch_sensors;
    std::unique_ptr<PROTOList> proto_list;
    // Node types added by extensions; nothing registers one in this system.
    std::vector<ExtensionNodeType*> extension_node_types;
    // Interface fields of the PROTO instance being built, for IS; null when
    // none is being built.
    VsSymbolTable* proto_interface_table = nullptr;
    VrmlNode* current_proto_instance = nullptr;
    // Storage of proto_interface_table, which points at it from the start.
    std::unique_ptr<VsSymbolTable> proto_interfaces;
    // Set while the field values given to a PROTO instance are read.
    int reading_instance_fields = 0;
    // The prototype whose body or interface defaults the text being read
    // comes from (null for scene text): a prototype met again along this
    // chain would be built without end.
    const PROTO* text_origin = nullptr;
    // The scope of the script being compiled or called.
    VsSymbolTable* current_symbol_table = nullptr;
    // Values and bounds of the running script; made on first use.
    std::unique_ptr<VsRunState> script_run;
    // One owner for every node the library creates while reading: nodes
    // reachable from several fields (USE) are freed exactly once, here.
    // Never longer than SceneLimits::max_nodes.
    std::vector<std::unique_ptr<VrmlNode>> nodes;
    // Set while a node value is copied, whose size was foreseen at its top.
    bool copy_foreseen = false;
    // Levels of node nesting being read or copied (NodeNestingLevel).
    int node_nesting = 0;
    // Identities (regular_file_identity) of the scene and Inline files being
    // read, outermost first: a file met again would be read without end.
    std::vector<std::string> files_being_read;
    // Bytes of the scene's files, each file once: what the scene writes out
    // (weigh_scene).
    int64_t file_bytes = 0;
    std::set<std::string> weighed_files;
    // The top-level nodes of each Inline file read, by identity: another
    // Inline of the file shares them, as USE does.
    std::map<std::string, std::vector<VrmlNode*>> inline_files;
    // Null outside prototype bodies.
    BodyProbe* body_probe = nullptr;
    // Bodies read and kept for sharing, by declaration and key: the newest
    // read of each.
    std::map<std::pair<const VrmlNode*, std::string>, std::unique_ptr<SharedBody>> shared_bodies;

    VrmlState();
    ~VrmlState();
};

VrmlState& vrml_state();
void reset_vrml_state();

// Hands a node created by the library to the per-load owner; returns it.
// Refuses the scene (SceneRefused) when it makes one node too many; the
// node is owned all the same.
VrmlNode* adopt_node(VrmlNode* node);
// Refuses the scene, as adopt_node does, when more nodes than the count
// foreseen would pass the limit: asked before a prototype instance or a
// node copy is made, so that what multiplies is refused before it costs.
void expect_nodes(int64_t more);

// When name is a regular file (not a FIFO or device, which could block
// reading), its device and inode as text; false otherwise.
bool regular_file_identity(const std::string& name, std::string* identity);

// Adds the bytes of text read from the file with that identity (up to a 0
// byte that ends it, not its size on disk) to file_bytes, once.
void weigh_file(const std::string& identity, int64_t bytes_read);

// Marks a file as being read for as long as the object lives.
class FileBeingRead
{
public:
    explicit FileBeingRead(const std::string& identity);
    ~FileBeingRead();
    FileBeingRead(const FileBeingRead&) = delete;
    FileBeingRead& operator=(const FileBeingRead&) = delete;
};

// Restores the current token file on every path out of a nested read.
class CurrentTokenFileGuard
{
public:
    CurrentTokenFileGuard();
    ~CurrentTokenFileGuard();
    CurrentTokenFileGuard(const CurrentTokenFileGuard&) = delete;
    CurrentTokenFileGuard& operator=(const CurrentTokenFileGuard&) = delete;

private:
    VrmlFile* saved_;
};

// Sets a value and puts the old one back on every path out of a nested read.
template <class T>
class Restore
{
public:
    Restore(T& place, T value) : place_(place), saved_(place) { place = value; }
    ~Restore() { place_ = saved_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& place_;
    T saved_;
};
