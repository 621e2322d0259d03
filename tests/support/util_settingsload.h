#pragma once

#include "util/settings.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace TestSupport {

//! The settings service under the load of a busy program: four worker threads
//! register keys, write and read session values, write "<prefix>/t<n>/last"
//! (0 .. 499) to the current store and read "<prefix>/shared", while the
//! calling thread writes that key to the current store ("v0" .. "v499") and
//! calls \a everyHundred (when given) before every hundredth write, where a
//! test installs a fresh store or writes the store out. Returns the number of
//! wrong results seen, "<prefix>/shared" read back after the load included
//! (the workers' last values are lost with a store replaced after them).
inline int settingsUnderLoad(const QString &prefix, const std::function<void()> &everyHundred = {})
{
    const Settings::Key shared(prefix + QStringLiteral("/shared"));
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t, prefix, &failures, shared] {
            Settings *settings = Settings::instance();
            for (int i = 0; i < 500; ++i) {
                const QString name = QStringLiteral("%1/t%2/k%3").arg(prefix).arg(t).arg(i);
                const Settings::Key key(name);
                if (key.toString() != name)
                    ++failures;
                settings->setValue(key, i, Settings::SessionStore);
                if (settings->value(key).toInt() != i)
                    ++failures;
                const QVariant seen = settings->value(shared);
                if (seen.isValid() && !seen.toString().startsWith(QLatin1Char('v')))
                    ++failures;
                settings->setValue(Settings::Key(QStringLiteral("%1/t%2/last").arg(prefix).arg(t)), i);
            }
        });
    }
    Settings *settings = Settings::instance();
    for (int i = 0; i < 500; ++i) {
        if (i % 100 == 0 && everyHundred)
            everyHundred();
        settings->setValue(shared, QStringLiteral("v%1").arg(i));
    }
    for (std::thread &worker : workers)
        worker.join();
    if (settings->value(shared).toString() != QLatin1String("v499"))
        ++failures;
    return failures.load();
}

} // namespace TestSupport
