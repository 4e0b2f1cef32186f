// The main screen's status fields, written at their place.
#include "common/status_fields.h"

#include "platform/kit/kit.h"

void WriteStatusField(const StatusField& field, std::string_view text) {
    ScreenWrite(field.Row, field.Col, field.Attr, text);
}

void WriteStatusField(const StatusField& field, uint8_t attr, std::string_view text) {
    ScreenWrite(field.Row, field.Col, attr, text);
}
