#pragma once
// A step that may not run says so by returning its refusal: the sentence the windows show
// in their message box, word for word (Refusals.h), and greylab-batch prints for the file.
// A refusal is a value, not a failure: nothing has changed when a step returns one.

namespace greylab {

class [[nodiscard]] Refusal {
  public:
    // No refusal: the step has run.
    constexpr Refusal() noexcept = default;
    // `sentence` is one of Refusals.h's texts, which live for the whole run.
    static constexpr Refusal Because(const char* sentence) noexcept { return Refusal(sentence); }

    constexpr explicit operator bool() const noexcept { return sentence_ != nullptr; }
    constexpr const char* Sentence() const noexcept { return sentence_; }

  private:
    constexpr explicit Refusal(const char* sentence) noexcept : sentence_(sentence) {}
    const char* sentence_ = nullptr;
};

}  // namespace greylab
