// The main screen's layout: status fields written at their place, windows opened at theirs.
#include "common/screen_layout.h"

#include "platform/kit/kit.h"

// The field's usual attribute.
void WriteStatusField(const StatusField& field, std::string_view text) {
    ScreenWrite(field.Row, field.Col, field.Attr, text);
}

// For a writer whose attribute differs; only the place comes from the field.
void WriteStatusField(const StatusField& field, uint8_t attr, std::string_view text) {
    ScreenWrite(field.Row, field.Col, attr, text);
}

// The encoding goes to ScreenWrite with the text, for a file name that may be UTF-8.
void WriteStatusField(const StatusField& field, std::string_view text, TextEncoding encoding) {
    ScreenWrite(field.Row, field.Col, field.Attr, text, encoding);
}

// The place is unpacked into OpenWindow; the attributes, frame style and id pass unchanged.
void OpenWindowAt(const WindowPlace& place, uint8_t textAttr, uint8_t frameAttr, int frameStyle,
                  int id) {
    OpenWindow(place.Row, place.Col, place.Rows, place.Cols, textAttr, frameAttr, frameStyle, id);
}
