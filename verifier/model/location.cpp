#include "verifier/model/location.h"

#include <ostream>
#include <utility>

#include "verifier/model/channel_info.h"
#include "verifier/model/edge.h"

Location::Location(int32_t globalIndex, int32_t processIndex, int32_t number, std::string name,
                   bool committed, bool urgent)
    : globalIndex(globalIndex),
      number(number),
      committed(committed),
      urgent(urgent),
      name(std::move(name)),
      processIndex(processIndex) {}

Location::Location(const Location&) = default;
Location& Location::operator=(const Location&) = default;
Location::~Location() = default;

void Location::setInvariant(TCTLExpressionRef formula, std::string text) {
    invariant = std::move(formula);
    invariantText = std::move(text);
}

void Location::setCostRate(ExpressionRef rate) {
    costRate = std::move(rate);
}

void Location::resetChannelBits() {
    channelBits = ChannelBits(ChannelInfo::size());
    urgentChannelBits = ChannelBits(ChannelInfo::size());
}

void Location::accept(ModelVisitor& visitor) {
    visitor.visitLocation(this);
}

std::ostream& Location::print(std::ostream& out) const {
    return out << "{ " << invariantText << "}\n";
}
