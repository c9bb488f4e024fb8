/*
 * Fills a refused login's error descriptor from the answer, overwriting every field, so a second
 * parse keeps nothing from the first answer.
 */
#include "console/signin/VuCustomError.h"

#include "noxautils/xml/NoxaXMLReader.h"

namespace console {

void VuCustomError::parseFromXML(const noxa::NoxaXMLReader& reader) {
    errorMsg = reader.stringValueForTag("errormsg", "");
    errorType = reader.intValueForTag("errortype", 0);
    errorOkURL = reader.stringValueForTag("errorokurl", "");
    errorYesURL = reader.stringValueForTag("erroryesurl", "");
    errorNoURL = reader.stringValueForTag("errornourl", "");
}

}  // namespace console
