m_UIID_ = GameUI_MtMemberRow(_UIID_)
