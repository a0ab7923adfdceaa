#ifndef TESSEL_VERIFIER_MODEL_EVALUATION_STEP_ACCOUNT_H
#define TESSEL_VERIFIER_MODEL_EVALUATION_STEP_ACCOUNT_H

// Evaluation steps (loop iterations and calls of the byte code) that the
// runs of byte code made while an account is open may take together. Work
// that runs the model's code an unknown number of times for its own ends,
// rather than for a search the client asked for (the exploration of the
// values a network's variables take), opens one: each run may then take
// at most what is left, is stopped as at the limit of one run when it
// would take more (the account is then exhausted), and is charged what it
// took, whether it ended or raised. Runs outside an open account keep the
// limit of one run alone.
//
// One account at a time, on the one thread; opening and charging allocate
// nothing.

#include <cstdint>

class EvaluationStepAccount {
  public:
    explicit EvaluationStepAccount(uint64_t steps) : left(steps), outer(opened) { opened = this; }
    ~EvaluationStepAccount() { opened = outer; }
    EvaluationStepAccount(const EvaluationStepAccount&) = delete;
    EvaluationStepAccount& operator=(const EvaluationStepAccount&) = delete;

    // The account the runs of byte code draw on now, or null.
    static EvaluationStepAccount* current() { return opened; }

    uint64_t available() const { return left; }
    void charge(uint64_t steps) { left -= steps < left ? steps : left; }
    // A run was stopped for want of steps of this account.
    void exhaust() { exhausted_ = true; }
    bool exhausted() const { return exhausted_; }

  private:
    static inline EvaluationStepAccount* opened = nullptr;

    uint64_t left;
    bool exhausted_ = false;
    EvaluationStepAccount* outer;
};

#endif
