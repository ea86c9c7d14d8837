#pragma once

#include <QString>
#include <exception>

// A failure as a screen shows it, as one Arabic line: the screen's prefix, the sentence for the
// failure's kind when it has one, then the failure's text as the screen words it (`text`, e.g.
// vasync::failureText(error)) with no directories in it. Text without Arabic inside an Arabic
// line goes in a left-to-right isolate; an Arabic message (a rule error's) is left as it is.
QString failureLine(const QString& prefix, const QString& text, const std::exception_ptr& error);

// The text with every absolute path cut to its file name ("/home/u/…/prefs.json" →
// "prefs.json", "C:\\Users\\…\\prefs.json" → "prefs.json").
QString withoutDirectories(const QString& text);
