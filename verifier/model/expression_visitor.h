#ifndef TESSEL_VERIFIER_MODEL_EXPRESSION_VISITOR_H
#define TESSEL_VERIFIER_MODEL_EXPRESSION_VISITOR_H

// Visitor over compiled expressions; every operation does nothing unless
// overridden. Operands are visited before the expression that holds them.

class CommaExpression;
class Constant;
class Expression;
class NotExpression;
class Product;

class ExpressionVisitor {
  public:
    virtual ~ExpressionVisitor() = default;
    virtual void visitProduct(Product*) {}
    virtual void visitCommaExpression(CommaExpression*) {}
    virtual void visitConstant(Constant*) {}
    // Reserved for expression kinds that no class produces yet.
    virtual void visitReservedA(Expression*) {}
    virtual void visitReservedB(Expression*) {}
    virtual void visitNotExpression(NotExpression*) {}
};

#endif
