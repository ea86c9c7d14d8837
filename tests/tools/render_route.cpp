// Renders one location of the app, as the root view shows it, into a PNG. Runs offscreen with a
// fresh temporary application-support folder; --pref, --int-pref, --list-pref and --flag seed
// the preferences first,
// --seed-register fills the register with a few families (--seed-details-family with one rich
// family for its details screen, --seed-families with that many families of one or two members,
// --seed-long-name with one family whose head's name runs to 300 characters),
// and --click presses the named buttons of the shown screen, --type writes text into its named
// fields and --choose picks an option of its named drop-downs, in the order given, before the
// picture is taken; --with-dialogs draws the dialogs then open over it. --file-answer queues the
// next answer of the file dialogs (a path, "cancel" or "hold" for one left open) in place of the
// window system's, --sample-workbook N writes a workbook of N families and queues its path, and
// --wait MS lets the screen run that long after the last action. --seed-aid adds two aid types
// of today, one with a fee, and marks the first families of the register under it.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>

#include "platform/providers/providers.h"
#include "src/app/korvane.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "tests/support/async_wait.h"
#include "tests/support/long_name.h"
#include "tests/support/register_seeding.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/xlsx_test_package.h"
#include "velmora_identity.h"

namespace {

void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

int usage() {
    std::fputs(
        "usage: render_route <location> <output.png> [<width>x<height>] [--pref key=text]... "
        "[--int-pref key=N]... [--list-pref key=a,b]... [--flag key]... [--seed-register] [--seed-details-family] [--seed-families N] "
        "[--seed-long-name] [--click objectName]... [--type objectName=text]... "
        "[--choose objectName=option]... [--with-dialogs] [--file-answer path|cancel|hold]... "
        "[--sample-workbook N] [--wait MS] [--seed-aid]\n",
        stderr);
    return 2;
}

using testsupport::familyWithHead;

// Seeding waits as long as the register takes; a 6,000-family register may take a while.
template <class T>
T awaitResult(QFuture<T> future) {
    return testsupport::await(std::move(future), std::numeric_limits<int>::max());
}

QString bornYearsAgo(int years) {
    return QDate::currentDate().addYears(-years).addDays(-40).toString(Qt::ISODate);
}

// Four families with heads and members of every age group and health code kind.
void seedRegister(FamilyRepository& repository) {
    struct Member {
        const char* name;
        const char* id;
        const char* relation;
        const char* gender;
        int age;
        QStringList diseases;
        QStringList injuries;
        bool pregnant;
    };
    struct Seed {
        const char* housing;
        QVector<Member> members;
    };
    const QVector<Seed> seeds = {
        {"خيمة جاهزة",
         {{"أحمد محمود", "100200300", "رب الأسرة", "ذكر", 41, {"DIAB"}, {}, false},
          {"سارة أحمد", "100200301", "زوج/زوجة", "أنثى", 36, {}, {}, true},
          {"علي أحمد", "100200302", "ابن", "ذكر", 1, {}, {}, false}}},
        {"إيجار",
         {{"خديجة سالم", "200300400", "رب الأسرة", "أنثى", 67, {"HYPER", "CARD"}, {}, false}}},
        {"مدرسة / مركز إيواء",
         {{"يوسف خليل", "300400500", "رب الأسرة", "ذكر", 29, {}, {"AMP"}, false},
          {"ريم يوسف", "300400501", "ابنة", "أنثى", 4, {}, {}, false}}},
        {"منزل متضرّر جزئيًا", {{"منى عادل", "400500600", "رب الأسرة", "أنثى", 52, {}, {}, false}}},
    };
    for (const Seed& seed : seeds) {
        FamilyDraft family;
        family.headName = QString::fromUtf8(seed.members.first().name);
        family.headId = QString::fromUtf8(seed.members.first().id);
        family.housingStatus = QString::fromUtf8(seed.housing);
        const qint64 familyId = awaitResult(repository.createFamilyOnly(family));
        for (const Member& m : seed.members) {
            PersonDraft person;
            person.name = QString::fromUtf8(m.name);
            person.nationalId = QString::fromUtf8(m.id);
            person.relationToHead = QString::fromUtf8(m.relation);
            person.gender = QString::fromUtf8(m.gender);
            person.birthDate = bornYearsAgo(m.age);
            person.isHead = person.relationToHead == QStringLiteral("رب الأسرة");
            person.isPregnant = m.pregnant;
            person.chronicDiseaseCodes = m.diseases;
            person.warInjuryCodes = m.injuries;
            awaitResult(repository.savePerson(person, familyId));
        }
    }
}

// One family for its details screen: three members with codes of every kind and four aid
// rows. It is family 1 when nothing else was seeded before it.
void seedDetailsFamily(FamilyRepository& repository, AppDatabase& db) {
    FamilyDraft family;
    family.headName = QStringLiteral("محمود عبد الله");
    family.headId = QStringLiteral("401234567");
    family.phone = QStringLiteral("0599123456");
    family.housingStatus = QStringLiteral("خيمة جاهزة");
    family.workStatus = QStringLiteral("لا يعمل");
    family.preDisplacementAddress = QStringLiteral("بيت حانون - شارع المدارس");
    family.postDisplacementAddress = QStringLiteral("دير البلح - مخيم الإيواء");
    family.notes = QStringLiteral("تحتاج الأسرة إلى فرشات وأغطية");
    const qint64 familyId = awaitResult(repository.createFamilyOnly(family));

    PersonDraft head;
    head.name = family.headName;
    head.nationalId = family.headId;
    head.birthDate = QStringLiteral("1978-03-14");
    head.gender = QStringLiteral("ذكر");
    head.maritalStatus = QStringLiteral("متزوج/ة");
    head.isHead = true;
    head.chronicDiseaseCodes = {QStringLiteral("DIAB"), QStringLiteral("HYPER")};
    head.warInjuryCodes = {QStringLiteral("SHRAP")};
    awaitResult(repository.savePerson(head, familyId));

    PersonDraft wife;
    wife.name = QStringLiteral("آمنة خليل");
    wife.nationalId = QStringLiteral("401234568");
    wife.birthDate = QStringLiteral("1984-11-02");
    wife.gender = QStringLiteral("أنثى");
    wife.relationToHead = QStringLiteral("زوج/زوجة");
    wife.isPregnant = true;
    wife.chronicDiseaseCodes = {QStringLiteral("ASTH")};
    awaitResult(repository.savePerson(wife, familyId));

    PersonDraft son;
    son.name = QStringLiteral("يوسف محمود");
    son.nationalId = QStringLiteral("401234569");
    son.birthDate = QStringLiteral("2012-07-21");
    son.gender = QStringLiteral("ذكر");
    son.relationToHead = QStringLiteral("ابن");
    son.disabilityCodes = {QStringLiteral("HEAR"), QStringLiteral("COMM")};
    son.warInjuryCodes = {QStringLiteral("BURN"), QStringLiteral("FRAC")};
    awaitResult(repository.savePerson(son, familyId));

    AidDistributionScopeDao marks(db);
    const auto aidType = [&db](const char* name, const char* date) {
        return awaitResult(db.aidDao().upsertAidType(
            AidTypesCompanion::insert(QString::fromUtf8(name), QString::fromUtf8(date))));
    };
    const qint64 food = aidType("سلة غذائية", "2025-03-01");
    const qint64 hygiene = aidType("طرد نظافة", "2025-03-01");
    const qint64 blankets = aidType("أغطية شتوية", "2025-01-12");
    const qint64 cash = aidType("مساعدة نقدية", "2024-12-05");
    awaitResult(marks.markReceived(QStringLiteral("2025-03-01"), food, familyId, true));
    awaitResult(marks.markPaid(QStringLiteral("2025-03-01"), food, familyId, true));
    awaitResult(marks.ensureRowExists(QStringLiteral("2025-03-01"), hygiene, familyId));
    awaitResult(marks.markReceived(QStringLiteral("2025-01-12"), blankets, familyId, true));
    awaitResult(marks.markPaid(QStringLiteral("2024-12-05"), cash, familyId, true));
}

// `count` families named from a few first and last names, every third with a second member.
void seedFamilies(FamilyRepository& repository, int count) {
    const QStringList first = {QStringLiteral("أحمد"),  QStringLiteral("إبراهيم"),
                               QStringLiteral("آمنة"),  QStringLiteral("خالد"),
                               QStringLiteral("فاطمة"), QStringLiteral("محمود"),
                               QStringLiteral("سارة"),  QStringLiteral("يوسف"),
                               QStringLiteral("هدى"),   QStringLiteral("عمر")};
    const QStringList last = {QStringLiteral("الأحمد"),   QStringLiteral("النجار"),
                              QStringLiteral("أبو سالم"), QStringLiteral("الخطيب"),
                              QStringLiteral("عبد الله"), QStringLiteral("المصري"),
                              QStringLiteral("حمدان"),    QStringLiteral("الشاعر")};
    for (int i = 0; i < count; ++i) {
        FamilyDraft family;
        family.headName = first.at(i % first.size()) + QLatin1Char(' ') +
                          last.at((i / first.size()) % last.size());
        family.headId = QString::number(500000000 + i);
        family.phone = QStringLiteral("059%1").arg(1000000 + i, 7, 10, QLatin1Char('0'));
        const qint64 familyId = familyWithHead(repository, family);
        if (i % 3 == 0) {
            PersonDraft child;
            child.name = QStringLiteral("ابن ") + family.headName;
            child.nationalId = QString::number(600000000 + i);
            child.relationToHead = QStringLiteral("ابن");
            awaitResult(repository.savePerson(child, familyId));
        }
    }
}

// One family whose head's name, of Arabic words, is 300 characters long: far wider than a row.
void seedLongName(FamilyRepository& repository) {
    FamilyDraft family;
    family.headName = testsupport::longArabicName(300).trimmed();
    family.headId = QStringLiteral("700100200");
    family.phone = QStringLiteral("0599765432");
    familyWithHead(repository, family);
}

// A sheet of `count` families under the usual headers, every tenth row with a short id.
QString writeSampleWorkbook(const QString& folder, int count) {
    QVector<testsupport::XlsxTestRow> rows{
        {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"), QStringLiteral("رقم الجوال"),
         QStringLiteral("اسم الزوج/ة"), QStringLiteral("هوية الزوجة"), QStringLiteral("اسم المخيم")}};
    for (int i = 0; i < count; ++i) {
        rows.append({QStringLiteral("أسرة رقم %1").arg(i + 1),
                     i % 10 == 9 ? QStringLiteral("1234") : QString::number(410000000 + i),
                     QStringLiteral("0599%1").arg(100000 + i), QStringLiteral("زوجة %1").arg(i + 1),
                     QString::number(420000000 + i), QStringLiteral("مخيم الأمل")});
    }
    const QString path = folder + QStringLiteral("/families.xlsx");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(testsupport::XlsxTestPackage().sheet(QStringLiteral("الأسر"), rows).bytes()) < 0) {
        return QString();
    }
    return path;
}

// The shown widget of that name on the page or its dialogs; closed dialogs linger hidden
// until their deletion comes round.
template <class W>
W* shownChild(QWidget* page, const QString& name) {
    if (!page) {
        return nullptr;
    }
    for (W* w : page->findChildren<W*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// The root view with every shown dialog of the window drawn over it where it stands; the
// offscreen platform composes no windows itself.
QPixmap grabWithDialogs(QWidget& root) {
    QPixmap picture = root.grab();
    QPainter painter(&picture);
    QList<QDialog*> dialogs;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (dialog && dialog->isVisible()) {
            dialogs.append(dialog);
        }
    }
    // Parents before the dialogs they opened.
    const auto depth = [](const QWidget* w) {
        int d = 0;
        while ((w = w->parentWidget())) {
            ++d;
        }
        return d;
    };
    std::stable_sort(dialogs.begin(), dialogs.end(),
                     [&depth](QDialog* a, QDialog* b) { return depth(a) < depth(b); });
    for (QDialog* dialog : dialogs) {
        const QPoint at = dialog->frameGeometry().topLeft() - root.geometry().topLeft();
        painter.fillRect(QRect(at, dialog->size()).adjusted(-1, -1, 1, 1),
                         QColor(0x73, 0x77, 0x7F));
        painter.drawPixmap(at, dialog->grab());
    }
    return picture;
}

// A food parcel type without a fee and a delivery type with one; of the families seeded before,
// the first is paid and received, the second only paid, the rest unmarked.
void seedAid(AppDatabase& db) {
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    awaitResult(db.aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("طرود غذائية مرحلة 3"), today, false, 0.0)));
    const qint64 fee = awaitResult(db.aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("مياه مع توصيل"), today, true, 10.5)));
    const QVector<Family> families = awaitResult(db.familyDao().getAllFamilies());
    AidDistributionScopeDao marks(db);
    if (!families.isEmpty()) {
        awaitResult(marks.markPaid(today, fee, families.last().id, true));
        awaitResult(marks.markReceived(today, fee, families.last().id, true));
    }
    if (families.size() > 1) {
        awaitResult(marks.markPaid(today, fee, families[families.size() - 2].id, true));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fputs("render_route: no temporary folder\n", stderr);
        return 1;
    }
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromUtf8(velmora::kOrganizationName));
    QCoreApplication::setApplicationName(QString::fromUtf8(velmora::kApplicationName));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        return usage();
    }
    const QString location = args.takeFirst();
    const QString output = args.takeFirst();
    QSize size(1280, 720);
    enum class Act { Click, Type, Choose };
    struct Action {
        Act act;
        QString name;
        QString text;
    };
    QList<Action> actions;
    int families = 0;
    bool seed = false;
    bool seedDetails = false;
    bool seedLong = false;
    bool seedAidTypes = false;
    bool withDialogs = false;
    int waitMs = 0;
    auto fileDialogs = std::make_shared<testsupport::ScriptedFileDialogs>();
    bool scriptedDialogs = false;
    vprov::ProviderContainer container;
    const auto store = container.read(preferencesStoreProvider);
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--pref") && !args.isEmpty()) {
            const QString pair = args.takeFirst();
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                return usage();
            }
            store->setString(pair.left(eq), pair.mid(eq + 1));
        } else if ((arg == QLatin1String("--int-pref") || arg == QLatin1String("--list-pref")) &&
                   !args.isEmpty()) {
            // --int-pref key=N; --list-pref key=a,b,c (an empty value is an empty list).
            const QString pair = args.takeFirst();
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                return usage();
            }
            const QString value = pair.mid(eq + 1);
            if (arg == QLatin1String("--int-pref")) {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                if (!ok) {
                    return usage();
                }
                store->setInt(pair.left(eq), n);
            } else {
                store->setStringList(pair.left(eq), value.isEmpty()
                                                        ? QStringList()
                                                        : value.split(QLatin1Char(',')));
            }
        } else if (arg == QLatin1String("--flag") && !args.isEmpty()) {
            store->setBool(args.takeFirst(), true);
        } else if (arg == QLatin1String("--seed-register")) {
            seed = true;
        } else if (arg == QLatin1String("--seed-details-family")) {
            seedDetails = true;
        } else if (arg == QLatin1String("--seed-long-name")) {
            seedLong = true;
        } else if (arg == QLatin1String("--seed-aid")) {
            seedAidTypes = true;
        } else if (arg == QLatin1String("--with-dialogs")) {
            withDialogs = true;
        } else if (arg == QLatin1String("--seed-families") && !args.isEmpty()) {
            families = args.takeFirst().toInt();
            if (families <= 0) {
                return usage();
            }
        } else if (arg == QLatin1String("--file-answer") && !args.isEmpty()) {
            const QString answer = args.takeFirst();
            if (answer == QLatin1String("cancel")) {
                fileDialogs->cancel();
            } else if (answer == QLatin1String("hold")) {
                fileDialogs->hold();
            } else {
                fileDialogs->answer(QDir(answer).isAbsolute() ? answer : home.filePath(answer));
            }
            scriptedDialogs = true;
        } else if (arg == QLatin1String("--sample-workbook") && !args.isEmpty()) {
            const int rows = args.takeFirst().toInt();
            const QString path = rows > 0 ? writeSampleWorkbook(home.path(), rows) : QString();
            if (path.isEmpty()) {
                return usage();
            }
            fileDialogs->answer(path);
            scriptedDialogs = true;
        } else if (arg == QLatin1String("--wait") && !args.isEmpty()) {
            waitMs = std::max(0, args.takeFirst().toInt());
        } else if (arg == QLatin1String("--click") && !args.isEmpty()) {
            actions.append({Act::Click, args.takeFirst(), {}});
        } else if ((arg == QLatin1String("--type") || arg == QLatin1String("--choose")) &&
                   !args.isEmpty()) {
            const QString pair = args.takeFirst();
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                return usage();
            }
            actions.append({arg == QLatin1String("--type") ? Act::Type : Act::Choose, pair.left(eq),
                            pair.mid(eq + 1)});
        } else if (const QStringList wh = arg.split(QLatin1Char('x')); wh.size() == 2) {
            size = QSize(wh.at(0).toInt(), wh.at(1).toInt());
            if (size.isEmpty()) {
                return usage();
            }
        } else {
            return usage();
        }
    }

    int status = 0;
    const auto repository = [&container]() -> FamilyRepository& {
        return *container.read(familyRepositoryProvider);
    };
    const auto database = [&container]() -> AppDatabase& {
        return *container.read(appDatabaseProvider);
    };
    // In this order: aid marks go on the families seeded before them.
    const std::pair<bool, std::function<void()>> seeding[] = {
        {seed, [&] { seedRegister(repository()); }},
        {families > 0, [&] { seedFamilies(repository(), families); }},
        {seedDetails, [&] { seedDetailsFamily(repository(), database()); }},
        {seedLong, [&] { seedLongName(repository()); }},
        {seedAidTypes, [&] { seedAid(database()); }},
    };
    for (const auto& [wanted, step] : seeding) {
        if (!wanted) {
            continue;
        }
        try {
            step();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "render_route: seeding failed: %s\n", e.what());
            return 1;
        }
    }
    {
        Korvane root(container);
        if (scriptedDialogs) {
            container.setState(fileDialogsProvider,
                               std::shared_ptr<vfiles::FileDialogs>(fileDialogs));
        }
        root.resize(size);
        root.show();
        settle(100);
        if (location != QLatin1String("/splash")) {
            container.read(appRouterProvider)->go(location);
        }
        settle(300);
        for (const Action& action : actions) {
            QWidget* page = container.read(appRouterProvider)->currentPage();
            const QString& name = action.name;
            if (action.act == Act::Type) {
                auto* field = shownChild<QLineEdit>(page, name);
                // A multi-line field (the message fields) takes the text as well.
                auto* textField = field ? nullptr : shownChild<QPlainTextEdit>(page, name);
                if (!field && !textField) {
                    std::fprintf(stderr, "render_route: no field %s\n", qPrintable(name));
                    status = 1;
                    break;
                }
                if (field) {
                    field->setText(action.text);
                } else {
                    textField->setPlainText(action.text);
                }
                settle(50);
                continue;
            }
            if (action.act == Act::Choose) {
                auto* box = shownChild<QComboBox>(page, name);
                const int index = box ? box->findText(action.text) : -1;
                if (index < 0) {
                    std::fprintf(stderr, "render_route: no option %s in %s\n",
                                 qPrintable(action.text), qPrintable(name));
                    status = 1;
                    break;
                }
                box->setCurrentIndex(index);
                emit box->activated(index);
                settle(50);
                continue;
            }
            // A button of a dialog that is still on its way (after a dry run, say) gets a while.
            auto* button = shownChild<QAbstractButton>(page, name);
            for (QDeadlineTimer patience(10000); !button && !patience.hasExpired();) {
                settle(50);
                page = container.read(appRouterProvider)->currentPage();
                button = shownChild<QAbstractButton>(page, name);
            }
            if (!button) {
                std::fprintf(stderr, "render_route: no button %s\n", qPrintable(name));
                status = 1;
                break;
            }
            button->click();
            settle(250);
        }
        if (waitMs > 0) {
            settle(waitMs);
        }
        const QPixmap picture = withDialogs ? grabWithDialogs(root) : root.grab();
        if (status == 0 && !picture.save(output, "PNG")) {
            std::fprintf(stderr, "render_route: could not write %s\n", qPrintable(output));
            status = 1;
        } else if (status == 0) {
            std::printf("%s -> %s (%dx%d)\n", qPrintable(location), qPrintable(output),
                        size.width(), size.height());
        }
    }
    container.dispose();
    return status;
}
