/*
 * Checks each edit by encoding the whole text: success is Acceptable, failure Invalid, never
 * Intermediate.
 */
#include "viewer/widgets/YelmTextEncodingFormatter.h"

namespace viewer {

QValidator::State YelmTextEncodingFormatter::validate(QString& input, int& /*position*/) const {
    return noxa::encodeText(input.toStdString(), encoding_) ? Acceptable : Invalid;
}

}  // namespace viewer
