/*
 * Defines the logging categories declared in the header, with their name strings.
 */
#include "program/LogCategories.h"

Q_LOGGING_CATEGORY(zekuLink, "zeku.link")
Q_LOGGING_CATEGORY(zekuRecognition, "zeku.recognition")
Q_LOGGING_CATEGORY(zekuSettings, "zeku.settings")
Q_LOGGING_CATEGORY(zekuStartup, "zeku.startup")
