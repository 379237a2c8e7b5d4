-- The print form of the registry order of owner lists (4RESTR08): the owner register it carries
-- shown with its header, issuer, account and register lists, the sender, recipient and signers
-- from the covering letter beside it (winf.xml) and the format errors (error.xml). Bound to the
-- descriptor and to its format version, so both ways of finding a transit document's template
-- reach it.
insert into rpt_templates (print_form_id, rpt_template, css_template) values (34008,
'<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:variable name="letter" select="document(''winf.xml'')/COVERING_LETTER"/>
<xsl:template name="date">
<xsl:param name="d"/>
<xsl:if test="string-length($d) &gt;= 10"><xsl:value-of select="concat(substring($d, 9, 2), ''.'', substring($d, 6, 2), ''.'', substring($d, 1, 4))"/></xsl:if>
</xsl:template>
<xsl:template name="party">
<xsl:param name="p"/>
<xsl:choose>
<xsl:when test="string($p/@name) != ''''"><xsl:value-of select="$p/@name"/> (<xsl:value-of select="$p/CONTRAGENT_CODE"/>)</xsl:when>
<xsl:otherwise><xsl:value-of select="$p/CONTRAGENT_CODE"/></xsl:otherwise>
</xsl:choose>
</xsl:template>
<xsl:template match="/REGISTER_OF_SHAREHOLDERS">
<html><head><title>Список владельцев</title><link rel="stylesheet" type="text/css" href="style_def.css"/><style>
body { font-family: "DejaVu Sans"; font-size: 10pt; }
h2 { text-align: center; margin-bottom: 2pt; }
p.sub { text-align: center; margin-top: 0; }
th { background-color: #e0e0e0; text-align: left; }
td.err { color: #a00000; }
</style></head><body>
<h2>Распоряжение на предоставление списка владельцев</h2>
<p class="sub">Список владельцев ценных бумаг № <xsl:value-of select="header/doc_num"/> от <xsl:call-template name="date"><xsl:with-param name="d" select="header/doc_date/date"/></xsl:call-template> (формат <xsl:value-of select="version"/>)</p>
<table cellpadding="3">
<tr><th>Отправитель</th><td><xsl:call-template name="party"><xsl:with-param name="p" select="$letter/ORIGINATOR/CONTRAGENT"/></xsl:call-template></td></tr>
<tr><th>Получатель</th><td><xsl:call-template name="party"><xsl:with-param name="p" select="$letter/RECIPIENT/CONTRAGENT"/></xsl:call-template></td></tr>
<xsl:for-each select="$letter/ORIGINATOR/CONTRAGENT/CERTS/CERT">
<tr><th>Подписал</th><td><xsl:value-of select="SURNAME"/>, <xsl:value-of select="ORGANIZATION_NAME"/></td></tr>
</xsl:for-each>
<tr><th>Эмитент</th><td><xsl:value-of select="issuer/name"/> (<xsl:value-of select="issuer/id/id"/>)</td></tr>
<tr><th>Номинальный держатель</th><td><xsl:value-of select="account_holder/name"/> (<xsl:value-of select="account_holder/id/id"/>)</td></tr>
<tr><th>Лицевой счет</th><td><xsl:value-of select="account_dtls/account_id/id"/><xsl:text> </xsl:text><xsl:value-of select="account_dtls/account_type"/></td></tr>
<tr><th>Корпоративное действие</th><td><xsl:value-of select="corporate_action_code"/><xsl:text> </xsl:text><xsl:value-of select="corporate_action_reference"/></td></tr>
<tr><th>Дата фиксации</th><td><xsl:call-template name="date"><xsl:with-param name="d" select="record_date"/></xsl:call-template></td></tr>
</table>
<xsl:for-each select="register_list">
<h3>Список <xsl:value-of select="register_list_category"/>: владельцев <xsl:value-of select="count(shareholder)"/>, исключено <xsl:value-of select="count(shareholder_id)"/></h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><th>Код владельца</th><th>Наименование</th><th>Счет</th><th>Адрес</th></tr>
<xsl:for-each select="shareholder">
<tr><td><xsl:value-of select="shareholder_id/id"/></td><td><xsl:value-of select="shareholder_info/shareholder_dtls/name"/></td><td><xsl:value-of select="account_dtls/account_id/id"/></td><td><xsl:value-of select="shareholder_info/shareholder_dtls/address/plain"/></td></tr>
</xsl:for-each>
<xsl:for-each select="shareholder_id">
<tr><td><xsl:value-of select="id"/></td><td colspan="3">исключается из списка</td></tr>
</xsl:for-each>
</table>
</xsl:for-each>
<xsl:if test="document(''error.xml'')/error/description">
<h3>Замечания</h3>
<table cellpadding="3">
<xsl:for-each select="document(''error.xml'')/error/description">
<tr><td class="err"><xsl:value-of select="@type"/>: <xsl:value-of select="."/></td></tr>
</xsl:for-each>
</table>
</xsl:if>
</body></html>
</xsl:template>
</xsl:stylesheet>
', 'table { border-collapse: collapse; }
');
--@sqlite
update rpt_templates set rpt_template = cast(rpt_template as blob),
    css_template = cast(css_template as blob) where print_form_id = 34008;
--@end
insert into rpt_rel_od (order_desc_id, print_form_id, isactive, doc_version_id, caption)
values (34008, 34008, 'Y', 34008, 'Распоряжение на предоставление списка владельцев');
