#ifndef TESSEL_VERIFIER_MODEL_TCTL_VISITOR_H
#define TESSEL_VERIFIER_MODEL_TCTL_VISITOR_H

// Visitor over state formulas; every operation does nothing unless
// overridden. Operands are visited before the formula that joins them.

class AndExpr;
class CDDDeadlockExpr;
class ClockExpr;
class NotDeadlockExpr;
class OrExpr;
class TCTLExpressionAdaptor;

class TCTLVisitor {
  public:
    virtual ~TCTLVisitor() = default;
    virtual void visitCDDDeadlockExpr(CDDDeadlockExpr*) {}
    virtual void visitNotDeadlockExpr(NotDeadlockExpr*) {}
    virtual void visitClockExpr(ClockExpr*) {}
    virtual void visitAndExpr(AndExpr*) {}
    virtual void visitOrExpr(OrExpr*) {}
    virtual void visitTCTLExpressionAdaptor(TCTLExpressionAdaptor*) {}
};

#endif
