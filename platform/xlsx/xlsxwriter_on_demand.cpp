// libxlsxwriter's functions as the app module calls them: each opens the library at its first
// call (the first workbook written) rather than when the module loads.
#include <xlsxwriter.h>

#include "platform/ondemand/shared_library.h"

extern "C" {

// Each function here is defined with the same signature and C linkage as its declaration in
// xlsxwriter.h, so the app's calls bind to these definitions, and a signature that drifts from the
// header stops the build. Each forwards its arguments unchanged to what VONDEMAND_REAL gives for
// the same name and returns any result as is. A null workbook reaches XlsxWriter's constructor,
// which throws.
lxw_workbook* workbook_new_opt(const char* filename, lxw_workbook_options* options) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, workbook_new_opt)(filename, options);
}
// A null sheet comes back unchanged; addSheet turns it into an XlsxWriteError.
lxw_worksheet* workbook_add_worksheet(lxw_workbook* workbook, const char* sheetname) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, workbook_add_worksheet)(workbook, sheetname);
}
// XlsxWriter::format calls this only for a style it has not cached yet: once per distinct style
// per workbook.
lxw_format* workbook_add_format(lxw_workbook* workbook) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, workbook_add_format)(workbook);
}
// addSheet passes this status to check(), so a refused name is reported with lxw_strerror's text.
lxw_error workbook_validate_sheet_name(lxw_workbook* workbook, const char* sheetname) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, workbook_validate_sheet_name)(workbook,
                                                                                   sheetname);
}
// Called only from bytes(), after the writer has already dropped its handle.
lxw_error workbook_close(lxw_workbook* workbook) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, workbook_close)(workbook);
}
// Reached only from the writer's destructor, for a workbook that was never closed.
void lxw_workbook_free(lxw_workbook* workbook) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, lxw_workbook_free)(workbook);
}
// writerMessage copies the returned text into a QString right away.
char* lxw_strerror(lxw_error error) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, lxw_strerror)(error);
}
// Used by XlsxWriter::setRightToLeft on a sheet index checked by sheetAt.
void worksheet_right_to_left(lxw_worksheet* worksheet) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, worksheet_right_to_left)(worksheet);
}
// This and the blank, number and merge wrappers return the library's status, which the writer
// passes to check().
lxw_error worksheet_write_string(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                 const char* string, lxw_format* format) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, worksheet_write_string)(worksheet, row, col,
                                                                             string, format);
}
lxw_error worksheet_write_number(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                 double number, lxw_format* format) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, worksheet_write_number)(worksheet, row, col,
                                                                             number, format);
}
lxw_error worksheet_write_blank(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col,
                                lxw_format* format) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, worksheet_write_blank)(worksheet, row, col,
                                                                            format);
}
lxw_error worksheet_merge_range(lxw_worksheet* worksheet, lxw_row_t firstRow, lxw_col_t firstCol,
                                lxw_row_t lastRow, lxw_col_t lastCol, const char* string,
                                lxw_format* format) {
    return VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, worksheet_merge_range)(
        worksheet, firstRow, firstCol, lastRow, lastCol, string, format);
}
// The format setters return nothing, so applyStyle has no status to check for them.
void format_set_bold(lxw_format* format) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_bold)(format);
}
void format_set_italic(lxw_format* format) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_italic)(format);
}
void format_set_font_size(lxw_format* format, double size) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_font_size)(format, size);
}
void format_set_font_color(lxw_format* format, lxw_color_t color) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_font_color)(format, color);
}
void format_set_bg_color(lxw_format* format, lxw_color_t color) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_bg_color)(format, color);
}
// applyStyle calls this just before format_set_bg_color, so a fill is always solid.
void format_set_pattern(lxw_format* format, uint8_t index) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_pattern)(format, index);
}
void format_set_border(lxw_format* format, uint8_t style) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_border)(format, style);
}
void format_set_border_color(lxw_format* format, lxw_color_t color) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_border_color)(format, color);
}
// applyStyle may call this twice on one format: once for the horizontal and once for the vertical
// alignment.
void format_set_align(lxw_format* format, uint8_t alignment) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_align)(format, alignment);
}
void format_set_text_wrap(lxw_format* format) {
    VONDEMAND_REAL(VELMORA_XLSXWRITER_SONAME, format_set_text_wrap)(format);
}

}  // extern "C"
