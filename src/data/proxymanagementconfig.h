#pragma once

#include "util/timeinterval.h"

#include <QDataStream>
#include <QDate>
#include <QStringList>
#include <QTime>

//! The admin server's proxy-management settings as its RPC reply carries them.
//! The fields' meaning is the admin server's; the defaults are what a reply that
//! ends early leaves in place.
struct ProxyManagementConfig
{
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    bool flag4 = false;
    bool flag5 = true;
    bool flag6 = false;
    qint32 number = 90;
    bool flag8 = false;
    QStringList texts;
    bool flag10 = false;
    QTime time;
    QDate date;
    TimeInterval interval;
    bool flag14 = true;
};

QDataStream &operator>>(QDataStream &stream, ProxyManagementConfig &config);
