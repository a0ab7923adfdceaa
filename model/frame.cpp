/*
 * Keeps scopes as counted nodes, each with a list of symbols and a map from name to list index. A
 * child node holds its parent, and resolve climbs that chain outwards, so an inner name hides an
 * outer one. Symbols point back at their creating frame without holding it, which avoids a cycle
 * of references. Size, indexing and addition read the node untested and need a non-null handle.
 */
#include "model/frame.h"

#include <map>
#include <vector>

#include "model/counted_node.h"
#include "model/no_parent_exception.h"
#include "model/symbol_node.h"

namespace QAMO {

namespace {
// Incremented before use and shared by all frames: the first symbol gets serial 1, and symbols of
// different frames get different serials.
uint64_t nextSymbolSerial = 0;
}

struct frame_t::node_t {
    // Starts at one for the creator, which is why createFrame stores the new pointer without a
    // retain.
    int32_t count = 1;
    // Set even when createFrame is given a null parent handle, so getParent tests the pointer as
    // well.
    bool hasParent = false;
    // Counted, so a scope can never outlive the scope it resolves names in.
    node_t* parent = nullptr;
    std::vector<symbol_t> symbols;
    std::map<std::string, int32_t> mapping;

    ~node_t() {
        // Symbols may outlive the frame that made them (other frames, expressions);
        // they must not point at it afterwards.
        for (symbol_t& symbol : symbols) {
            // A symbol added from another frame keeps its own creator and must not be cut off from
            // it here.
            if (symbol.data->frame == this) {
                symbol.data->frame = nullptr;
            }
        }
        counted::release(parent);
    }
};

frame_t::frame_t(node_t* node) noexcept : data(node) {
    counted::retain(data);
}

frame_t::frame_t(const frame_t& other) noexcept : data(other.data) {
    counted::retain(data);
}

frame_t& frame_t::operator=(const frame_t& other) noexcept {
    counted::assign(data, other.data);
    return *this;
}

frame_t& frame_t::operator=(frame_t&& other) noexcept {
    counted::moveAssign(data, other.data);
    return *this;
}

frame_t::~frame_t() {
    counted::release(data);
}

frame_t frame_t::createFrame() {
    frame_t frame;
    frame.data = new node_t;
    return frame;
}

frame_t frame_t::createFrame(const frame_t& parent) {
    frame_t frame = createFrame();
    frame.data->hasParent = true;
    frame.data->parent = parent.data;
    counted::retain(parent.data);
    return frame;
}

uint32_t frame_t::getSize() const {
    return static_cast<uint32_t>(data->symbols.size());
}

symbol_t frame_t::operator[](uint32_t i) const {
    return data->symbols[i];
}

symbol_t frame_t::addSymbol(const std::string& name, const type_t& type, void* user) {
    symbol_t::node_t* node = new symbol_t::node_t;
    // Held at once: the copy of the name may fail.
    symbol_t symbol(node);
    node->serial = ++nextSymbolSerial;
    node->frame = data;
    node->type = type;
    node->user = user;
    node->name = name;
    add(symbol);
    return symbol;
}

void frame_t::add(const symbol_t& symbol) {
    data->symbols.push_back(symbol);
    std::string name = symbol.getName();
    if (!name.empty()) {
        // Adding x, an unnamed symbol and x again gives three entries with x mapped to 2; the
        // first x is still reachable as index 0.
        data->mapping[name] = static_cast<int32_t>(data->symbols.size() - 1);
    }
}

void frame_t::add(const frame_t& frame) {
    // The other frame is re-read after each addition, except when it is this one
    // (which would otherwise never end).
    uint32_t n = frame.getSize();
    for (uint32_t i = 0; i < (frame.data == data ? n : frame.getSize()); ++i) {
        // Copied out first: when a frame is added to itself, push_back may move the list, and a
        // reference into it would be stale by the time add reads the name.
        symbol_t symbol = frame.data->symbols[i];
        add(symbol);
    }
}

int32_t frame_t::getIndexOf(const std::string& name) const {
    auto it = data->mapping.find(name);
    return it == data->mapping.end() ? -1 : it->second;
}

bool frame_t::resolve(const std::string& name, symbol_t& symbol) const {
    // A null handle skips the loop and finds nothing.
    for (const node_t* node = data; node != nullptr; node = node->parent) {
        auto it = node->mapping.find(name);
        if (it != node->mapping.end()) {
            symbol = node->symbols[it->second];
            return true;
        }
        if (!node->hasParent) {
            break;
        }
    }
    return false;
}

bool frame_t::hasParent() const {
    return data->hasParent;
}

frame_t frame_t::getParent() const {
    if (!data->hasParent || data->parent == nullptr) {
        throw NoParentException();
    }
    return frame_t(data->parent);
}

}  // namespace QAMO
