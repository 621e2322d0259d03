/*
 * Gives the optional view operations defaults that do nothing or return an empty result, so a view
 * overrides only those it supports.
 */
#include "player/player.h"

Player::~Player() = default;

void Player::setImage(const QImage &) {}

void Player::reset() {}

QImage Player::image() const
{
    return QImage();
}

void Player::setScaleToFit(bool) {}

QPointF Player::mapToPicture(const QPoint &) const
{
    return QPointF(0, 0);
}

void Player::setBorderColor(const QColor &) {}

void Player::setPictureCounts(PictureCounts *) {}
