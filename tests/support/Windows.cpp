#include "Windows.h"

#include <QFile>

#include "gui/desktop/Opener.h"

using namespace mizuka;

namespace testsupport {

QStringList Seams::Texts() const {
    QStringList texts;
    for (const Box& b : boxes)
        texts << b.text;
    return texts;
}

void Seams::Clear() {
    boxes.clear();
    opened.clear();
    openedArguments.clear();
}

Seams& TheSeams() {
    static Seams seams;
    return seams;
}

Seams& InstallSeams(TApplication& app) {
    Seams& seams = TheSeams();
    app.SetMessageBoxHook([&seams](const QString& text, const QString& caption, int flags) {
        seams.boxes.append({text, caption, flags});
        return 1;
    });
    SetOpenerHook([&seams](QWidget*, const std::string& target, const QString& argument) {
        seams.opened.push_back(target);
        seams.openedArguments << argument;
    });
    return seams;
}

void RemoveSeams(TApplication& app) {
    app.SetMessageBoxHook({});
    SetOpenerHook({});
}

Windows::Windows() {
    Application->SetExeNameForTesting(NativePath(Exe()));
}

Windows::~Windows() {
    Stop();
    Application->SetExeNameForTesting({});
    Application->SetFolderTestForTesting({});
}

std::string Windows::Exe() const {
    return dir.path().toStdString() + "/mizuka";
}

QString Windows::Path(const QString& name) const {
    return dir.filePath(name);
}

void Windows::WriteProfile(const char* utf8) const {
    WriteAll(Ini(), Qb(Cp932(utf8)));
}

void Windows::Start(bool finishStart) {
    StartAt(QString::fromStdString(Exe()), finishStart);
}

void Windows::StartAt(const QString& exe, bool finishStart) {
    Stop();
    Application->SetExeNameForTesting(NativePath(QFile::encodeName(exe).toStdString()));
    form1 = std::make_unique<TForm1>(Application);
    Form1 = form1.get();
    form2 = std::make_unique<TForm2>(Application);
    Form2 = form2.get();
    if (finishStart) form1->FinishStart();
}

void Windows::Stop() {
    form2.reset();
    form1.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace testsupport
