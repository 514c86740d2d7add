/*
 * Words readings and results in the given language by filling texts with their arguments.
 * readingProblem serves both verdictShort and the Failed case of outcomeText when no transfer took
 * place, while version check texts and refusal reasons come from the words helpers, measured
 * against the image given.
 */
#include "benchwords.h"

#include "words.h"

namespace zelmark::benchwords {

namespace {

// For texts that take no argument.
std::string say(const Texts& texts, std::uint8_t language) {
    return words::say(texts, language).str();
}

}  // namespace

std::string readingProblem(const DeviceReading& reading, std::uint8_t language) {
    switch (reading.result) {
        case DeviceReading::Result::Read:
            return {};
        case DeviceReading::Result::NotOpened:
            return words::say(NotOpenedShort, language)
                .arg(words::libraryStatus(reading.openStatus, language));
        case DeviceReading::Result::Gone:
            return say(GoneShort, language);
        case DeviceReading::Result::NoAnswer:
            return say(NoAnswerShort, language);
        case DeviceReading::Result::Unreadable:
            return words::say(UnreadableShort, language).arg(reading.replyBytes);
    }
    // Reached only by a value outside the enumerators: no text.
    return {};
}

std::string verdictShort(const DeviceReading& reading, ImageBytes image, std::uint8_t language) {
    if (!reading.read()) {
        return words::say(NotRead, language).arg(readingProblem(reading, language));
    }
    if (reading.verdict == Verdict::Ready) {
        return say(FitsShort, language);
    }
    return words::say(words::RefusedValue, language)
        .arg(words::refusalReason(reading.info, reading.verdict, image, language));
}

std::string outcomeText(const BenchResult& result, ImageBytes image, std::uint8_t language) {
    // Without a transfer, at is a default progress; the Gone and Stopped cases test for the
    // transfer before relying on its frame.
    const TransferProgress at = result.transfer ? result.transfer->progress : TransferProgress{};
    const std::uint16_t before = result.reading.info.currentVersion;
    switch (result.outcome) {
        case BenchOutcome::Updated:
            // Updated with a version check is worded by that check against the version read before
            // the update; without one, plainly as updated.
            return result.check ? words::versionCheckText(*result.check, before, image, language)
                                : say(OutcomeUpdated, language);
        case BenchOutcome::NotVerified:
            // NotVerified expects a version check in the result.
            return words::say(OutcomeNotVerified, language)
                .arg(words::versionCheckText(*result.check, before, image, language));
        case BenchOutcome::Refused:
            return words::say(OutcomeRefused, language)
                .arg(words::refusalReason(result.reading.info, result.reading.verdict, image,
                                          language));
        case BenchOutcome::Failed:
            // Failed without a transfer is worded by what went wrong in the reading.
            if (!result.transfer) {
                return words::say(OutcomeFailedBefore, language)
                    .arg(readingProblem(result.reading, language));
            }
            return words::say(OutcomeFailed, language)
                .arg(words::blockPlace(at, language))
                .arg(words::failureReason(*result.transfer, language));
        case BenchOutcome::Gone:
            // No transfer, or a progress at frame 0, is worded without a block place; otherwise
            // the block reached is named.
            if (!result.transfer || at.frame == 0) {
                return say(OutcomeGone, language);
            }
            return words::say(OutcomeGoneAt, language).arg(words::blockPlace(at, language));
        case BenchOutcome::Swapped:
            return words::say(OutcomeSwapped, language).arg(result.inItsPlace->info.serial);
        case BenchOutcome::Stopped:
            if (!result.transfer || at.frame == 0) {
                return say(OutcomeStopped, language);
            }
            return words::say(OutcomeStoppedAfter, language)
                .arg(words::blockName(at.frame, language));
    }
    return {};
}

}  // namespace zelmark::benchwords
