#include "model/symbol.h"

#include "model/frame.h"
#include "model/symbol_node.h"

namespace QAMO {

symbol_t::symbol_t(const symbol_t& other) noexcept : data(other.data) {
    if (data) {
        ++data->count;
    }
}

symbol_t& symbol_t::operator=(const symbol_t& other) noexcept {
    node_t* node = other.data;
    if (node) {
        ++node->count;
    }
    node_t* old = data;
    data = node;
    if (old && --old->count == 0) {
        delete old;
    }
    return *this;
}

symbol_t& symbol_t::operator=(symbol_t&& other) noexcept {
    if (this != &other) {
        node_t* node = other.data;
        other.data = nullptr;
        node_t* old = data;
        data = node;
        if (old && --old->count == 0) {
            delete old;
        }
    }
    return *this;
}

symbol_t::~symbol_t() {
    if (data && --data->count == 0) {
        delete data;
    }
}

bool symbol_t::operator<(const symbol_t& other) const {
    uint64_t a = data ? data->serial : 0;
    uint64_t b = other.data ? other.data->serial : 0;
    return a < b;
}

std::string symbol_t::getName() const {
    return data->name;
}

type_t symbol_t::getType() const {
    return data->type;
}

void symbol_t::setType(const type_t& type) {
    data->type = type;
}

void* symbol_t::getData() const {
    return data->user;
}

void symbol_t::setData(void* value) {
    data->user = value;
}

frame_t symbol_t::getFrame() const {
    return data->frame ? frame_t(data->frame) : frame_t();
}

}  // namespace QAMO
