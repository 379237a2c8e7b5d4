-- The descriptor of a document: orders through orders, transit documents through their
-- current version, plain files through document_file.
drop view doc_order_desc;
create view doc_order_desc as
select o.doc_id, o.order_desc_id, d.doc_type
from orders o inner join documents d on d.doc_id = o.doc_id
union all
select t.doc_id, t.order_desc_id, d.doc_type
from tranzit_docs t inner join documents d on d.doc_id = t.doc_id
where t.is_current = 'Y'
union all
select f.doc_id, f.order_desc_id, d.doc_type
from document_file f inner join documents d on d.doc_id = f.doc_id;
