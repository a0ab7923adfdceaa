/*
 * Implements a handle whose copies share one counted node, so a type or user pointer set through
 * one copy is seen through all. The accessors dereference the node unchecked and need a non-null
 * handle; comparison accepts null ones.
 */
#include "model/symbol.h"

#include "model/counted_node.h"
#include "model/frame.h"
#include "model/symbol_node.h"

namespace QAMO {

symbol_t::symbol_t(const symbol_t& other) noexcept : data(other.data) {
    counted::retain(data);
}

symbol_t& symbol_t::operator=(const symbol_t& other) noexcept {
    counted::assign(data, other.data);
    return *this;
}

symbol_t& symbol_t::operator=(symbol_t&& other) noexcept {
    counted::moveAssign(data, other.data);
    return *this;
}

symbol_t::~symbol_t() {
    counted::release(data);
}

// A null handle counts as serial 0, so two null handles are equivalent in an ordered set.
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
