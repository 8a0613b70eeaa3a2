/*
 * Builds the replace question apart from showing it, then runs the caller's action only on the
 * answer 1.
 */
#include "app/ReplaceFileQuestion.h"

namespace zell
{
juce::MessageBoxOptions replaceFileQuestion (const juce::File& target)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::QuestionIcon)
        .withTitle ("Replace file")
        .withMessage ("\"" + target.getFileName() + "\" already exists in " +
                      target.getParentDirectory().getFullPathName() + ".\n\nReplace it?")
        .withButton ("Replace")
        .withButton ("Cancel");
}

void askToReplaceFile (const juce::File& target, std::function<void()> replace)
{
    juce::AlertWindow::showAsync (replaceFileQuestion (target),
                                  [replace = std::move (replace)] (int result)
                                  {
                                      // The first button, Replace, answers 1; Cancel answers 0 and
                                      // nothing runs. The function is tested too, because calling
                                      // an empty std::function throws.
                                      if (result == 1 && replace)
                                          replace();
                                  });
}
} // namespace zell
