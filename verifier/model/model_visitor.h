#ifndef TESSEL_VERIFIER_MODEL_MODEL_VISITOR_H
#define TESSEL_VERIFIER_MODEL_MODEL_VISITOR_H

// Visitor over the compiled network; every operation does nothing unless
// overridden. Each element is visited after everything it contains: a
// process after its locations and edges, the system after its processes.

class Edge;
class Location;
class Process;
class System;

class ModelVisitor {
  public:
    virtual ~ModelVisitor() = default;
    virtual void visitSystem(System*) {}
    virtual void visitProcess(Process*) {}
    virtual void visitLocation(Location*) {}
    virtual void visitEdge(Edge*) {}
};

#endif
