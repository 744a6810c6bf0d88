#include "gui/desktop/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mizuka {

void LoadToolkitTranslation() {
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("qtbase");
    if (app == nullptr || app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    if (translator->load(QLocale(), name, QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace mizuka
