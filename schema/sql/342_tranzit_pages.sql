-- The transit pages: the registry order of owner lists lists its pages for its format version
-- (the editor takes the pages of a 4RESTR0x document by doc_version_id too), and the print
-- form of covering letters that the letters page shows.

update order_views set doc_version_id = 34008 where order_desc_id = 34008;

-- 4000: a covering letter (WINF.XML) as the letters page shows it.
insert into rpt_templates (print_form_id, rpt_template, css_template) values (4000,
'<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/COVERING_LETTER">
<html><head><style>
body { font-family: "DejaVu Sans"; font-size: 10pt; }
th { background-color: #e0e0e0; text-align: left; }
</style></head><body>
<h2>Сопроводительное письмо</h2>
<table cellpadding="3">
<tr><th>Состояние</th><td><xsl:value-of select="@STATE"/></td></tr>
<tr><th>Отправитель</th><td><xsl:value-of select="ORIGINATOR/CONTRAGENT/CONTRAGENT_CODE"/></td></tr>
<tr><th>Получатель</th><td><xsl:value-of select="RECIPIENT/CONTRAGENT/CONTRAGENT_CODE"/></td></tr>
<tr><th>Идентификатор письма</th><td><xsl:value-of select="SERVICE_MARKS/LETTER_ID"/></td></tr>
<tr><th>Номер документа</th><td><xsl:value-of select="SERVICE_MARKS/CONTR_LETTER_ID"/></td></tr>
<tr><th>Тип документа</th><td><xsl:value-of select="SERVICE_MARKS/LETTER_TYPE"/></td></tr>
<tr><th>Тема</th><td><xsl:value-of select="SERVICE_MARKS/SUBJECT"/></td></tr>
<tr><th>Номер в ЖВТ</th><td><xsl:value-of select="SERVICE_MARKS/QVT_LETTER_ID"/></td></tr>
<tr><th>Принято ЖВТ</th><td><xsl:value-of select="SERVICE_MARKS/QVT_RECEPT_TIME/DATETIME/DATE"/><xsl:text> </xsl:text><xsl:value-of select="SERVICE_MARKS/QVT_RECEPT_TIME/DATETIME/TIME"/></td></tr>
<tr><th>Доставлено получателю</th><td><xsl:value-of select="SERVICE_MARKS/RECIPIENT_DELIV_TIME/DATETIME/DATE"/><xsl:text> </xsl:text><xsl:value-of select="SERVICE_MARKS/RECIPIENT_DELIV_TIME/DATETIME/TIME"/></td></tr>
</table>
<h3>Файлы</h3>
<table cellpadding="3" border="1">
<tr><th>Файл</th><th>Исходное имя</th><th>Тип</th></tr>
<xsl:for-each select="DOC">
<tr><td><xsl:value-of select="FILE_NAME"/></td><td><xsl:value-of select="ORIGINAL_FILE_NAME"/></td><td><xsl:value-of select="DOC_TYPE"/></td></tr>
</xsl:for-each>
</table>
</body></html>
</xsl:template>
</xsl:stylesheet>
', null);
--@sqlite
update rpt_templates set rpt_template = cast(rpt_template as blob) where print_form_id = 4000;
--@end
