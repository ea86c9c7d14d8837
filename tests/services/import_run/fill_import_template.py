#!/usr/bin/python3
"""Fills the program's import template as a delegate does in a spreadsheet program.

usage: fill_import_template.py TEMPLATE OUT ROWS_JSON

ROWS_JSON is a list of rows, each a list of cell values from the first column on: a text, a
number (written as a numeric cell, as a spreadsheet keeps a typed phone) or null (left blank).
The rows go under the template's header row, from row 4 on. Needs python3-openpyxl.
"""
import json
import sys

import openpyxl


def main():
    template, out, rows = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
    workbook = openpyxl.load_workbook(template)
    sheet = workbook.active
    for row, values in enumerate(rows, start=4):
        for column, value in enumerate(values, start=1):
            if value is not None:
                sheet.cell(row=row, column=column, value=value)
    workbook.save(out)


if __name__ == "__main__":
    main()
