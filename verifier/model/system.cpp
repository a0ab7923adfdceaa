/*
 * Assembles the network and manages the memory its states reuse. Processes are added first;
 * finalise then completes them and records their edges, whose interned arrays the destructor
 * releases. Released state blocks form a linked list that the destructor empties.
 */
#include "verifier/model/system.h"

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "verifier/model/comma_expression.h"
#include "verifier/model/edge.h"
#include "verifier/model/increment_meta.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"

System::System(uint32_t locationCount) : locations(locationCount) {}

System::~System() {
    freeAllBlocks();
    ConstEdgeArray::releaseArraysOf(sortedEdges);
}

void System::addProcess(Process* process) {
    // The size before the append is the new position, so the first process gets 0.
    process->index = static_cast<int32_t>(processes.size());
    processes.emplace_back(process);
}

namespace {

// The first hook is stored bare; adding a, b and c gives ((a, b), c).
void addHook(ExpressionRef& hook, ExpressionRef expression) {
    if (!hook) {
        hook = std::move(expression);
    } else {
        hook = new CommaExpression(hook, std::move(expression));
    }
}

}  // namespace

void System::addBeforeUpdate(ExpressionRef expression) {
    addHook(beforeUpdate, std::move(expression));
}

void System::addAfterUpdate(ExpressionRef expression) {
    addHook(afterUpdate, std::move(expression));
}

void System::addDepthCounter() {
    VariableInfo& meta = VariableInfo::meta();
    // A repeated call stops here, so one transition is not counted twice.
    if (meta.find("#depth") != -1) return;
    const int32_t index = meta.add("#depth", 0, 2147483647, 0);
    addAfterUpdate(ExpressionRef(new IncrementMeta(index)));
}

void System::finalise() {
    std::vector<Edge*> edges;
    for (const base::Ref<Process>& process : processes) {
        for (const base::Ref<Edge>& edge : process->getEdges()) edges.push_back(edge.get());
    }
    std::sort(edges.begin(), edges.end());
    for (const base::Ref<Process>& process : processes) process->finalise();
    // Stored last, so an exception from a process's finalise leaves the member unchanged.
    sortedEdges = std::move(edges);
}

uint32_t System::stateSizeInBytes() const {
    // A word is 4 bytes: 50 words give 200.
    return 4 * SymbolicState::sizeInWords(*this);
}

void System::accept(ModelVisitor& visitor) {
    for (const base::Ref<Process>& process : processes) process->accept(visitor);
    visitor.visitSystem(this);
}

std::ostream& System::print(std::ostream& out) const {
    out << "The system has " << processes.size() << " processes.\n\n";
    for (const base::Ref<Process>& process : processes) process->print(out);
    return out;
}

void System::freeAllBlocks() {
    while (freeStates != nullptr) {
        SymbolicState* block = freeStates;
        // The link lives inside the block, so it must be read before the block is freed.
        freeStates = block->nextFree;
        SymbolicState::freeBlock(block);
    }
    freeCount = 0;
}
