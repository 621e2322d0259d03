#pragma once

// The metadata service of the project tree's tests, holding the first call of a
// route while the test watches the window.

#include "clients/json/kelmapi.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

namespace ProjectFixtures {

//! A service whose first call of a route is held three times the limit (or until
//! released), with the clients' retries on as the product has them. \c asked
//! counts the calls of its routes, \c held those that were held.
struct HeldService
{
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> held = std::make_shared<std::atomic<int>>(0);
    //! The retry setting of the file's fixture, given back at the end.
    const bool fixtureRetry = KelmAPI::instance()->retry();
    HeldService() { KelmAPI::instance()->setRetry(true); }
    ~HeldService()
    {
        gate->release();
        KelmAPI::instance()->setRetry(fixtureRetry);
    }
    HeldService(const HeldService &) = delete;
    HeldService &operator=(const HeldService &) = delete;
    void route(TestSupport::HttpStandIn &server, const QByteArray &method, const QByteArray &path,
               const TestSupport::HttpStandInReply &answer, bool hold = true)
    {
        auto calls = std::make_shared<std::atomic<int>>(0);
        server.addRoute(method, path,
                        [gate = gate, asked = asked, held = held, calls, answer, hold](const TestSupport::HttpStandInRequest &) {
                            ++*asked;
                            if (++*calls == 1 && hold) {
                                ++*held;
                                if (gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
                                    gate->release();
                            }
                            return answer;
                        });
    }
};

} // namespace ProjectFixtures
