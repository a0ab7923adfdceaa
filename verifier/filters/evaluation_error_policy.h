#ifndef TESSEL_VERIFIER_FILTERS_EVALUATION_ERROR_POLICY_H
#define TESSEL_VERIFIER_FILTERS_EVALUATION_ERROR_POLICY_H

// Whether a search may pass over an evaluation error raised while it
// computes a successor, dropping that successor, instead of ending. Asked
// by the stage that caught the error, as close to where it was raised as
// can be: an exception costs the unwinding of every frame it leaves. The
// successor stage asks before raising an assignment out of range that the
// update told it of (RefusedAssignment), so passing over one raises nothing.

class EvaluationErrorPolicy {
  public:
    // True when the error is passed over; the search then only surveys or
    // ends. A false answer changes nothing: asking again answers the same.
    virtual bool passOver() = 0;

  protected:
    ~EvaluationErrorPolicy() = default;
};

#endif
