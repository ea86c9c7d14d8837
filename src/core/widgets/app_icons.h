#pragma once

#include <QColor>
#include <QIcon>

// The few line icons the screens use, drawn in a 24-unit box so they stay sharp at any size
// and need no icon font or image files.
enum class AppIcon {
    Add,
    ArrowBack,
    Search,
    Clear,
    CheckCircle,
    ChevronLeft,
    ChevronRight,
    Edit,
    Delete,
    Tune,
    Sms,
    Dashboard,
    Aid,
    Filter,
    Settings,
    Table,
    Download,
    Upload,
    ImportExport,
    Support,
};

// Drawn in `color`, or in the theme's on-surface-variant tone without one.
QIcon appIcon(AppIcon icon, const QColor& color = QColor());
